#include "engine/storage/kyv.h"

#include <algorithm>
#include <cstdio>

#include "platform/mfc/archive.h"
#include "shared/errors/string_utility.h"
#include "shared/logs/log.h"

namespace {

void WriteQuad(mfc::CArchive& archive, std::uint64_t value) {
  archive << static_cast<win::DWORD>(value) << static_cast<win::DWORD>(value >> 32);
}

std::uint64_t ReadQuad(mfc::CArchive& archive) {
  win::DWORD low = 0;
  win::DWORD high = 0;
  archive >> low >> high;
  return (std::uint64_t{high} << 32) | low;
}

std::string Hex64(const char* format, std::uint64_t value) {
  char text[48];
  std::snprintf(text, sizeof text, format, static_cast<unsigned long>(value >> 32),
                static_cast<unsigned long>(value & 0xFFFFFFFF));
  return text;
}

// The code page's lower case, byte by byte, taken once into a table.
const std::array<unsigned char, 256>& LowerCase() {
  static const std::array<unsigned char, 256> lower = [] {
    std::array<unsigned char, 256> table{};
    for (int c = 0; c < 256; ++c)
      table[c] = static_cast<unsigned char>(
          StringUtility::ToLower(std::string(1, static_cast<char>(c)))[0]);
    return table;
  }();
  return lower;
}

}  // namespace

int KYV::CompareNames(std::string_view first, std::string_view second) {
  const std::array<unsigned char, 256>& lower = LowerCase();
  std::size_t length = std::min(first.size(), second.size());
  for (std::size_t i = 0; i < length; ++i) {
    unsigned char a = lower[static_cast<unsigned char>(first[i])];
    unsigned char b = lower[static_cast<unsigned char>(second[i])];
    if (a != b)
      return a < b ? -1 : 1;
  }
  return first.size() == second.size() ? 0 : (first.size() < second.size() ? -1 : 1);
}

std::string KYV::FoldName(std::string_view name) {
  const std::array<unsigned char, 256>& lower = LowerCase();
  std::string folded(name);
  for (char& c : folded)
    c = static_cast<char>(lower[static_cast<unsigned char>(c)]);
  return folded;
}

KYV::KYV(std::string name, std::uint32_t flags) : flags_(flags), name_(std::move(name)) {}

std::uint64_t KYV::GetTime(int index) const {
  return index >= 0 && index < 3 ? times_[index] : 0;
}

void KYV::SetTime(std::uint64_t value, int index) {
  if (index >= 0 && index < 3)
    times_[index] = value;
}

bool KYV::DiffersFrom(const KYV& other) const {
  if ((flags_ & kPresent) && !(other.flags_ & kPresent))
    return true;
  if ((flags_ & kHasLocation) && data_location_ != kNoData && other.data_location_ == kNoData)
    return true;
  if (!(flags_ & kDisabled) && (other.flags_ & kDisabled))
    return true;
  if (HasSizeField() && size_ != 0 && size_ != other.size_)
    return true;
  if (HasTimesField() && times_[0] != 0 && times_[0] != other.times_[0])
    return true;
  return false;
}

void KYV::Dump(Log* log, const std::string& prefix) const {
  if (!log)
    return;
  char head[32];
  std::snprintf(head, sizeof head, "\" (0x%08lx)", static_cast<unsigned long>(flags_));
  std::string line = prefix + "\"" + name_ + head;
  if (flags_ & kHasLocation)
    line += Hex64(" at 0x%08lx%08lx", data_location_);
  if (HasSizeField())
    line += Hex64(", size=0x%08lx%08lx", size_);
  if (HasTimesField())
    line += Hex64(", date=0x%08lx%08lx", times_[0]);
  if (flags_ & kHasCounter) {
    char counter[16];
    std::snprintf(counter, sizeof counter, " <0x%04lx>",
                  static_cast<unsigned long>(static_cast<std::uint16_t>(counter_)));
    line += counter;
  }
  log->Write(line, 2);
}

void KYV::Serialize(mfc::CArchive& archive) {
  if (archive.IsStoring()) {
    archive << static_cast<win::DWORD>(flags_) << name_;
    if (flags_ & kHasLocation)
      WriteQuad(archive, data_location_);
    if (HasTimesField()) {
      for (std::uint64_t time : times_)
        WriteQuad(archive, time);
    }
    if (HasSizeField())
      WriteQuad(archive, size_);
    if (flags_ & kHasCounter)
      archive << static_cast<win::SHORT>(counter_);
    return;
  }
  win::DWORD flags = 0;
  archive >> flags >> name_;
  flags_ = flags;
  data_location_ = (flags_ & kHasLocation) ? ReadQuad(archive) : kNoData;
  for (std::uint64_t& time : times_)
    time = HasTimesField() ? ReadQuad(archive) : 0;
  size_ = HasSizeField() ? ReadQuad(archive) : 0;
  win::SHORT counter = 0;
  if (flags_ & kHasCounter)
    archive >> counter;
  counter_ = counter;
}

bool KYV::IsApplicable(bool data_required) const {
  if ((flags_ & kExcluded) || !(flags_ & kPresent))
    return false;
  if (data_required && (flags_ & kHasLocation))
    return (flags_ & kDataWritten) && data_location_ != kNoData;
  return true;
}

bool KYV::IsSameEntry(const KYV& other) const {
  return (flags_ & kValue) == (other.flags_ & kValue) && name_.size() == other.name_.size() &&
         CompareNames(name_, other.name_) == 0;
}

bool KYV::SortsBefore(const KYV& other) const {
  bool value = flags_ & kValue;
  bool other_value = other.flags_ & kValue;
  if (value != other_value)
    return !value;
  return CompareNames(name_, other.name_) < 0;
}
