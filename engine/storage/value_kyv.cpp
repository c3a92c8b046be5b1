#include "engine/storage/value_kyv.h"

#include "platform/mfc/archive.h"
#include "shared/logs/log.h"

ValueKYV::ValueKYV(std::string name, std::uint32_t flags, const std::string& delimiters)
    : KYV(std::move(name), flags) {
  SetDelimiters(delimiters);
}

ValueKYV::ValueKYV(const KYV& other) : KYV(other) {
  if (auto* value = dynamic_cast<const ValueKYV*>(&other))
    delimiters_ = value->delimiters_;
}

std::string ValueKYV::GetDelimiters() const {
  std::string text;
  for (int i = 0; i < 4; ++i) {
    char c = static_cast<char>((delimiters_ >> (8 * i)) & 0xFF);
    if (c == '\0')
      break;
    text += c;
  }
  return text;
}

void ValueKYV::SetDelimiters(const std::string& delimiters) {
  delimiters_ = 0;
  for (std::size_t i = 0; i < delimiters.size() && i < 4; ++i)
    delimiters_ |= std::uint32_t{static_cast<unsigned char>(delimiters[i])} << (8 * i);
}

bool ValueKYV::DiffersFrom(const KYV& other) const {
  if (KYV::DiffersFrom(other))
    return true;
  auto* value = dynamic_cast<const ValueKYV*>(&other);
  if (!value)
    return true;
  if (!(GetFlags() & kMapped))
    return false;
  if (!(value->GetFlags() & kMapped))
    return true;
  return delimiters_ != 0 && value->delimiters_ == 0;
}

void ValueKYV::Dump(Log* log, const std::string& prefix) const {
  KYV::Dump(log, prefix);
  if (log && HasFlags(kValue | kMapped))
    log->Write(prefix + "{delimiters=\"" + GetDelimiters() + "\"}", 3);
}

void ValueKYV::Serialize(mfc::CArchive& archive) {
  KYV::Serialize(archive);
  if (!(GetFlags() & kValue)) {
    if (archive.IsLoading())
      delimiters_ = 0;
    return;
  }
  if (archive.IsStoring()) {
    archive << static_cast<win::DWORD>(delimiters_);
  } else {
    win::DWORD delimiters = 0;
    archive >> delimiters;
    delimiters_ = delimiters;
  }
}
