/*
 * Passes option reads and writes and document operations to a COM accessor, converting texts
 * between std::string and BSTR on the way. Each call into the component goes through Keep, so
 * GetLastResult tells how the latest one ended. The derived class holds a second interface pointer
 * for the document operations beside the inherited one for access by name. The operations use
 * these pointers without testing them, so callers must check IsValid or IsValid2 first.
 */
#include "engine/request/kyv_xml_accessor.h"

#include "engine/request/kyv_option_iterator.h"
#include "platform/com/bstr.h"
#include "platform/com/runtime.h"
#include "servers/options/kyv_xml_access_interfaces.h"

namespace {

win::UniqueBstr ToBstr(const std::string& text) {
  return win::UniqueBstr(win::AnsiToBstr(text));
}

// True for a successful call whose flag answer is set; the call is made before the flag is read.
template <class Call>
bool SucceededWithFlag(Call call) {
  win::LONG flag = 0;
  // Only S_OK counts: another success code such as S_FALSE gives false whatever the flag holds.
  return call(&flag) == win::S_OK && flag != 0;
}

// Wraps the iterator a call returned as IUnknown; empty when the call failed.
KYVOptionIterator WrapIterator(win::HRESULT result, const win::ComPtr<win::IUnknown>& unknown) {
  // Stays null when the call failed, returned nothing or the object lacks the interface; the
  // client built from it is then the empty one.
  win::ComPtr<IKYVOptionIterator> iterator;
  if (win::SUCCEEDED(result) && unknown)
    unknown.As(&iterator);
  return KYVOptionIterator(iterator.Get());
}

}  // namespace

KYVXMLAccessor::KYVXMLAccessor() {
  // On failure accessor_ stays null, and the kept result tells why.
  Keep(win::CoCreateInstance(CLSID_KYVXMLAccessor, nullptr, win::CLSCTX_INPROC_SERVER,
                             IKYVXMLAccessor::kIid, accessor_.ReleaseAndGetVoidAddressOf()));
}

KYVXMLAccessor::KYVXMLAccessor(IKYVXMLAccessor* accessor) : accessor_(accessor) {}
KYVXMLAccessor::KYVXMLAccessor(const KYVXMLAccessor& other) = default;
KYVXMLAccessor& KYVXMLAccessor::operator=(const KYVXMLAccessor& other) = default;
KYVXMLAccessor::~KYVXMLAccessor() = default;

bool KYVXMLAccessor::IsValid() const {
  return static_cast<bool>(accessor_);
}

bool KYVXMLAccessor::SetFile(const std::string& path) {
  // The temporary BSTR lives until the end of the full expression, so it outlasts the call.
  return win::SUCCEEDED(Keep(accessor_->SetFile(ToBstr(path).Get())));
}

std::string KYVXMLAccessor::GetStringOption(const std::string& name) {
  win::UniqueBstr value;
  if (win::FAILED(
          Keep(accessor_->GetStringOption(ToBstr(name).Get(), value.ReleaseAndGetAddressOf())))) {
    return std::string();
  }
  // A text that cannot be converted also reads as empty; GetLastResult shows success in that case.
  return win::BstrToAnsi(value.Get()).value_or(std::string());
}

bool KYVXMLAccessor::SetStringOption(const std::string& name, const std::string& value) {
  return win::SUCCEEDED(Keep(accessor_->SetStringOption(ToBstr(name).Get(), ToBstr(value).Get())));
}

bool KYVXMLAccessor::GetBoolOption(const std::string& name) {
  win::VARIANT_BOOL value = win::VARIANT_FALSE;
  Keep(accessor_->GetBoolOption(ToBstr(name).Get(), &value));
  // Compared with VARIANT_FALSE, so a component that answers 1 instead of VARIANT_TRUE (-1) still
  // reads as true.
  return value != win::VARIANT_FALSE;
}

bool KYVXMLAccessor::SetBoolOption(const std::string& name, bool value) {
  return win::SUCCEEDED(Keep(accessor_->SetBoolOption(
      ToBstr(name).Get(), value ? win::VARIANT_TRUE : win::VARIANT_FALSE)));
}

std::int32_t KYVXMLAccessor::GetIntOption(const std::string& name) {
  win::LONG value = 0;
  Keep(accessor_->GetIntOption(ToBstr(name).Get(), &value));
  return value;
}

bool KYVXMLAccessor::SetIntOption(const std::string& name, std::int32_t value) {
  return win::SUCCEEDED(Keep(accessor_->SetIntOption(ToBstr(name).Get(), value)));
}

KYVXMLAccessor2::KYVXMLAccessor2() {
  // The base constructor has already run, so accessor_ is either the created object or null.
  QuerySecond();
}

// Both pointers come from the same argument, so no interface query is made and the last result
// stays 0.
KYVXMLAccessor2::KYVXMLAccessor2(IKYVXMLAccessor2* accessor)
    : KYVXMLAccessor(accessor), accessor2_(accessor) {}

KYVXMLAccessor2::KYVXMLAccessor2(const KYVXMLAccessor2& other) = default;
KYVXMLAccessor2& KYVXMLAccessor2::operator=(const KYVXMLAccessor2& other) = default;
KYVXMLAccessor2::~KYVXMLAccessor2() = default;

void KYVXMLAccessor2::QuerySecond() {
  // Skipped after a failed creation, which keeps the creation error as the last result. If only
  // this query fails, IsValid is true while IsValid2 is false.
  if (accessor_)
    Keep(accessor_.As(&accessor2_));
}

bool KYVXMLAccessor2::IsValid2() const {
  return static_cast<bool>(accessor2_);
}

std::string KYVXMLAccessor2::GetFile() {
  win::UniqueBstr path;
  if (win::FAILED(Keep(accessor2_->GetFile(path.ReleaseAndGetAddressOf()))))
    return std::string();
  return win::BstrToAnsi(path.Get()).value_or(std::string());
}

bool KYVXMLAccessor2::SetMemoryFile() {
  return win::SUCCEEDED(Keep(accessor2_->SetMemoryFile()));
}

bool KYVXMLAccessor2::IsInitialized() {
  return SucceededWithFlag([&](win::LONG* flag) { return Keep(accessor2_->IsInitialized(flag)); });
}

KYVOptionIterator KYVXMLAccessor2::GetIterator() {
  win::ComPtr<win::IUnknown> unknown;
  // WrapIterator takes `unknown` by reference and reads it in its body, so it sees the pointer
  // stored by the call in whatever order the arguments are evaluated.
  return WrapIterator(Keep(accessor2_->GetIterator(unknown.ReleaseAndGetAddressOf())), unknown);
}

KYVOptionIterator KYVXMLAccessor2::FindOption(const std::string& name) {
  win::ComPtr<win::IUnknown> unknown;
  return WrapIterator(
      Keep(accessor2_->FindOption(ToBstr(name).Get(), unknown.ReleaseAndGetAddressOf())), unknown);
}

bool KYVXMLAccessor2::Save() {
  return SucceededWithFlag([&](win::LONG* flag) { return Keep(accessor2_->Save(flag)); });
}

bool KYVXMLAccessor2::IsAutoSaving() {
  return SucceededWithFlag([&](win::LONG* flag) { return Keep(accessor2_->IsAutoSaving(flag)); });
}

bool KYVXMLAccessor2::SetAutoSaving(bool auto_saving) {
  // Passes a plain 1 or 0, unlike SetBoolOption, which passes VARIANT_TRUE or VARIANT_FALSE.
  return win::SUCCEEDED(Keep(accessor2_->SetAutoSaving(auto_saving ? 1 : 0)));
}

std::int32_t KYVXMLAccessor2::GetCount(bool include_advanced) {
  win::LONG count = 0;
  Keep(accessor2_->GetCount(include_advanced ? 1 : 0, &count));
  return count;
}

bool KYVXMLAccessor2::IsMemoryFile() {
  return SucceededWithFlag([&](win::LONG* flag) { return Keep(accessor2_->IsMemoryFile(flag)); });
}

win::ULONG KYVXMLAccessor2::GetLastError() {
  win::ULONG error = 0;
  // Overwrites the kept HRESULT with that of this query; read GetLastResult first if the earlier
  // one still matters.
  Keep(accessor2_->GetLastError(&error));
  return error;
}
