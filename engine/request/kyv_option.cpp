/*
 * Wraps a COM option object and copies its state to and from a binary archive. The getters and
 * setters forward to option_, and calls that reach it leave their result code in last_result_.
 * Store writes the option as one record; Load checks the record's tag and version, then puts its
 * name into the cache and its value into the option. Both list the fields in the same order, so a
 * change to one needs the same change in the other.
 */
#include "engine/request/kyv_option.h"

#include <limits>

#include "platform/com/bstr.h"
#include "platform/com/runtime.h"
#include "platform/com/variant.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/exception.h"
#include "servers/options/kyv_xml_access_interfaces.h"

namespace {

// "KOp" and its terminating zero, as a little-endian 32-bit value.
constexpr win::DWORD kRecordTag = 0x00704F4B;
constexpr win::BYTE kRecordVersion = 2;
constexpr win::LONG kRecordConstant = 1;
constexpr win::LONG kNoMaximum = std::numeric_limits<win::LONG>::max();

KYVOption::Kind KindOf(const win::VARIANT& value) {
  switch (value.vt) {
    case win::VT_BOOL:
      return KYVOption::kBoolean;
    case win::VT_I4:
      return KYVOption::kNumber;
    case win::VT_BSTR:
      return KYVOption::kText;
    default:
      return KYVOption::kOther;
  }
}

}  // namespace

KYVOption::KYVOption() {
  // A failed creation does not throw: option_ stays empty, last_result_ keeps the code, and
  // IsValid reports false.
  last_result_ = win::CoCreateInstance(CLSID_KYVOption, nullptr, win::CLSCTX_INPROC_SERVER,
                                       IKYVOption::kIid, option_.ReleaseAndGetVoidAddressOf());
}

KYVOption::KYVOption(IKYVOption* option) : option_(option) {}
KYVOption::KYVOption(const KYVOption& other) = default;
KYVOption& KYVOption::operator=(const KYVOption& other) = default;
KYVOption::~KYVOption() = default;

bool KYVOption::IsValid() const {
  return static_cast<bool>(option_);
}

std::string KYVOption::Text(win::HRESULT (IKYVOption::*getter)(win::BSTR*)) {
  if (!option_)
    return std::string();
  win::UniqueBstr text;
  last_result_ = (option_.Get()->*getter)(text.ReleaseAndGetAddressOf());
  if (win::FAILED(last_result_))
    return std::string();
  return win::BstrToAnsi(text.Get()).value_or(std::string());
}

std::string KYVOption::GetName() {
  // The first call asks the option and keeps the text; later calls, and calls after Load has set
  // name_, return the kept one without reaching the option.
  if (!name_)
    name_ = Text(&IKYVOption::GetName);
  return *name_;
}

std::string KYVOption::GetDisplayName() {
  return Text(&IKYVOption::GetDisplayName);
}

std::string KYVOption::GetGroup() {
  return Text(&IKYVOption::GetGroup);
}

void KYVOption::GetValue(win::VARIANT* value) {
  last_result_ = option_ ? option_->GetValue(value) : win::E_POINTER;
  // value must be an initialized VARIANT, since VariantClear frees what it holds. On failure it
  // comes back as VT_ERROR with the code, which KindOf maps to kOther, so Store can go on without
  // a separate error path.
  if (win::FAILED(last_result_)) {
    win::VariantClear(value);
    value->vt = win::VT_ERROR;
    value->scode = last_result_;
  }
}

bool KYVOption::GetIntRange(std::int32_t& minimum, std::int32_t& maximum) {
  if (!option_)
    return false;
  win::LONG low = minimum;
  win::LONG high = maximum;
  win::LONG result = 0;
  last_result_ = option_->GetIntRange(&low, &high, &result);
  // The caller's numbers go in as starting values and are overwritten only on success with a
  // nonzero result. Store relies on this to keep 0 and kNoMaximum when no range is given.
  if (win::FAILED(last_result_) || result == 0)
    return false;
  minimum = low;
  maximum = high;
  return true;
}

bool KYVOption::SetValue(const win::VARIANT& value) {
  if (!option_)
    return false;
  last_result_ = option_->SetValue(value);
  return win::SUCCEEDED(last_result_);
}

bool KYVOption::IsAdvanced() {
  if (!option_)
    return false;
  win::LONG advanced = 0;
  last_result_ = option_->IsAdvanced(&advanced);
  return win::SUCCEEDED(last_result_) && advanced != 0;
}

void KYVOption::Serialize(mfc::CArchive& archive) {
  if (archive.IsStoring())
    Store(archive);
  else
    Load(archive);
}

void KYVOption::Store(mfc::CArchive& archive) {
  win::ScopedVariant value;
  GetValue(value.Get());
  const Kind kind = KindOf(*value.Get());
  std::int32_t minimum = 0;
  std::int32_t maximum = kNoMaximum;
  if (kind == kNumber)
    GetIntRange(minimum, maximum);
  const std::string text =
      kind == kText ? win::BstrToAnsi(value->bstrVal).value_or(std::string()) : std::string();
  // Every field is written whatever the kind; value fields that do not apply hold 0 or empty text.
  // A number 5 without a range gives flag 0, number 5, empty text, 1, kNumber, 0 and kNoMaximum.
  archive << kRecordTag << kRecordVersion << GetName()
          << static_cast<win::LONG>(kind == kBoolean ? value->boolVal : 0)
          << static_cast<win::LONG>(kind == kNumber ? value->lVal : 0) << text << kRecordConstant
          << static_cast<win::LONG>(kind) << static_cast<win::LONG>(minimum)
          << static_cast<win::LONG>(maximum) << GetDisplayName() << GetGroup();
}

void KYVOption::Load(mfc::CArchive& archive) {
  win::DWORD tag = 0;
  win::BYTE version = 0;
  archive >> tag >> version;
  // Checked before the other fields are read, so a foreign record throws while name_ and option_
  // are still unchanged.
  if (tag != kRecordTag || version != kRecordVersion)
    throw mfc::CArchiveException(mfc::CArchiveException::badSchema);
  std::string name;
  std::string text;
  std::string display_name;
  std::string group;
  win::LONG flag = 0;
  win::LONG number = 0;
  win::LONG constant = 0;
  win::LONG kind = 0;
  win::LONG minimum = 0;
  win::LONG maximum = 0;
  // All fields must be read to leave the archive at the end of the record, though only the name,
  // the kind and the matching value field are used afterwards.
  archive >> name >> flag >> number >> text >> constant >> kind >> minimum >> maximum >>
      display_name >> group;
  name_ = name;
  win::ScopedVariant value;
  switch (kind) {
    case kBoolean:
      value->vt = win::VT_BOOL;
      value->boolVal = flag != 0 ? win::VARIANT_TRUE : win::VARIANT_FALSE;
      break;
    case kNumber:
      value->vt = win::VT_I4;
      value->lVal = number;
      break;
    case kText:
      value->vt = win::VT_BSTR;
      value->bstrVal = win::AnsiToBstr(text);
      break;
    default:
      break;
  }
  SetValue(*value.Get());
}
