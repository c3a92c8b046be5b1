#include "servers/options/kyv_xml_accessor.h"

#include "platform/com/marshal.h"
#include "platform/com/runtime.h"
#include "platform/win/error.h"
#include "platform/win/files.h"
#include "servers/options/kyv_option_iterator.h"
#include "servers/options/options_document.h"
#include "servers/options/options_iterator.h"
#include "servers/options/options_text.h"
#include "servers/options/xml_access_module.h"
#include "shared/errors/string_utility.h"
#include "shared/paths/file_path.h"

namespace {

constexpr char kDefaultFileName[] = "VRNLOptions.xml";
constexpr char kDefaultsFileName[] = "DefaultKYVOptions.xml";

}  // namespace

KYVXMLAccessor::KYVXMLAccessor() = default;
KYVXMLAccessor::~KYVXMLAccessor() = default;

const win::InterfaceEntry* KYVXMLAccessor::InterfaceMap() {
  static const win::InterfaceEntry map[] = {
      win::InterfaceEntryOf<KYVXMLAccessor, win::IUnknown, IKYVXMLAccessor2>(),
      win::InterfaceEntryOf<KYVXMLAccessor, win::IDispatch, IKYVXMLAccessor2>(),
      win::InterfaceEntryOf<KYVXMLAccessor, IKYVXMLAccessor, IKYVXMLAccessor2>(),
      win::InterfaceEntryOf<KYVXMLAccessor, IKYVXMLAccessor2>(),
      win::InterfaceEntryOf<KYVXMLAccessor, win::ISupportErrorInfo>(),
      win::AggregateEntryOf<KYVXMLAccessor, win::IMarshal, &KYVXMLAccessor::marshaler_>(),
      {}};
  return map;
}

win::HRESULT KYVXMLAccessor::FinalConstruct() {
  return win::CoCreateFreeThreadedMarshaler(GetControllingUnknown(),
                                            marshaler_.ReleaseAndGetAddressOf());
}

void KYVXMLAccessor::FinalRelease() {
  document_.reset();
  marshaler_ = nullptr;
}

win::HRESULT KYVXMLAccessor::InterfaceSupportsErrorInfo(win::REFIID iid) {
  return iid == IKYVXMLAccessor::kIid ? win::S_OK : win::S_FALSE;
}

win::HRESULT KYVXMLAccessor::TakeDocument(std::unique_ptr<OptionsDocument> document) {
  if (!document->HasParser())
    return win::E_FAIL;
  document_ = std::move(document);
  MergeDefaults();
  return win::S_OK;
}

win::HRESULT KYVXMLAccessor::SetFile(win::BSTR bstrFile) {
  const std::optional<std::string> name = AnsiOf(bstrFile);
  if (!name)
    return win::E_INVALIDARG;
  document_.reset();
  if (const win::HRESULT hr =
          TakeDocument(OptionsDocument::Open(name->empty() ? kDefaultFileName : *name));
      win::FAILED(hr)) {
    return hr;
  }
  // A file that is there but cannot be read is kept untouched; the document holds the defaults
  // only and is never saved, and the caller learns that the file was not read.
  if (document_->FileUnreadable())
    return win::HRESULT_FROM_WIN32(document_->GetLastError());
  return win::S_OK;
}

win::HRESULT KYVXMLAccessor::SetMemoryFile() {
  document_.reset();
  return TakeDocument(OptionsDocument::CreateInMemory());
}

void KYVXMLAccessor::MergeDefaults() {
  FilePath path = FilePath(XMLAccessModulePath()).GetParent();
  path.Append(kDefaultsFileName);
  if (win::GetFileAttributes(path.GetString().c_str()) == win::INVALID_FILE_ATTRIBUTES)
    return;
  const std::unique_ptr<OptionsDocument> defaults = OptionsDocument::Open(path.GetString());
  defaults->SetAutoSaving(false);
  for (OptionsIterator entry = defaults->Begin(); entry.IsValid(); entry.Advance()) {
    const OptionEntry& option = entry.GetEntry();
    OptionValue value = document_->GetValue(option.name);
    if (IsEmpty(value))
      value = option.value;
    groups_.emplace(StringUtility::ToUpper(option.group), option.advanced);
    if (auto* number = std::get_if<std::int32_t>(&value)) {
      *number = option.range.Clamp(*number);
      ranges_[StringUtility::ToUpper(option.name)] = option.range;
    }
    document_->AddOrUpdateOption(option.name, value, option.display_name, option.group);
  }
}

bool KYVXMLAccessor::IsGroupAdvanced(const std::string& group) const {
  const auto found = groups_.find(StringUtility::ToUpper(group));
  return found != groups_.end() && found->second;
}

std::optional<OptionRange> KYVXMLAccessor::GetRange(const std::string& name) const {
  const auto found = ranges_.find(StringUtility::ToUpper(name));
  if (found == ranges_.end())
    return std::nullopt;
  return found->second;
}

win::HRESULT KYVXMLAccessor::SetStringOption(win::BSTR bstrOption, win::BSTR bstrValue) {
  if (!document_)
    return win::E_ABORT;
  const std::optional<std::string> name = AnsiOf(bstrOption);
  const std::optional<std::string> value = AnsiOf(bstrValue);
  if (!name || !value)
    return win::E_INVALIDARG;
  return document_->SetStringValue(*name, *value);
}

win::HRESULT KYVXMLAccessor::GetStringOption(win::BSTR bstrOption, win::BSTR* bstrValue) {
  if (!document_)
    return win::E_ABORT;
  if (!bstrValue || *bstrValue)
    return win::E_POINTER;
  const std::optional<std::string> name = AnsiOf(bstrOption);
  if (!name)
    return win::E_INVALIDARG;
  const OptionValue value = document_->GetValue(*name);
  const auto* text = std::get_if<std::string>(&value);
  if (!text)
    return win::E_INVALIDARG;
  return CopyOut(*text, bstrValue);
}

win::HRESULT KYVXMLAccessor::SetBoolOption(win::BSTR bstrOption, win::VARIANT_BOOL fValue) {
  if (!document_)
    return win::E_ABORT;
  const std::optional<std::string> name = AnsiOf(bstrOption);
  if (!name)
    return win::E_INVALIDARG;
  return document_->SetBoolValue(*name, fValue != 0);
}

win::HRESULT KYVXMLAccessor::GetBoolOption(win::BSTR bstrOption, win::VARIANT_BOOL* fValue) {
  if (!document_)
    return win::E_ABORT;
  if (!fValue)
    return win::E_POINTER;
  const std::optional<std::string> name = AnsiOf(bstrOption);
  if (!name)
    return win::E_INVALIDARG;
  const OptionValue value = document_->GetValue(*name);
  const auto* flag = std::get_if<bool>(&value);
  if (!flag)
    return win::E_INVALIDARG;
  *fValue = *flag ? win::VARIANT_TRUE : win::VARIANT_FALSE;
  return win::S_OK;
}

win::HRESULT KYVXMLAccessor::SetIntOption(win::BSTR bstrOption, win::LONG lValue) {
  if (!document_)
    return win::E_ABORT;
  const std::optional<std::string> name = AnsiOf(bstrOption);
  if (!name)
    return win::E_INVALIDARG;
  if (const std::optional<OptionRange> range = GetRange(*name))
    lValue = range->Clamp(lValue);
  return document_->SetIntValue(*name, lValue);
}

win::HRESULT KYVXMLAccessor::GetIntOption(win::BSTR bstrOption, win::LONG* lValue) {
  if (!document_)
    return win::E_ABORT;
  if (!lValue)
    return win::E_POINTER;
  const std::optional<std::string> name = AnsiOf(bstrOption);
  if (!name)
    return win::E_INVALIDARG;
  const OptionValue value = document_->GetValue(*name);
  const auto* number = std::get_if<std::int32_t>(&value);
  if (!number)
    return win::E_INVALIDARG;
  *lValue = *number;
  return win::S_OK;
}

win::HRESULT KYVXMLAccessor::GetFile(win::BSTR* pbstrFile) {
  if (!pbstrFile || *pbstrFile)
    return win::E_POINTER;
  if (!document_)
    return win::E_ABORT;
  return CopyOut(document_->GetPathInUse(), pbstrFile);
}

win::HRESULT KYVXMLAccessor::IsInitialized(win::LONG* pbInitialized) {
  if (!pbInitialized)
    return win::E_POINTER;
  *pbInitialized = document_ ? 1 : 0;
  return document_ ? win::S_OK : win::S_FALSE;
}

win::HRESULT KYVXMLAccessor::NewIterator(const OptionsIterator& position,
                                         win::IUnknown** iterator) {
  win::ComObject<KYVOptionIterator>* object = nullptr;
  if (win::FAILED(win::ComObject<KYVOptionIterator>::CreateInstance(&object)))
    return win::E_OUTOFMEMORY;
  const win::ComPtr<IKYVOptionIterator> held(object);
  object->Link(this, position);
  return held->QueryInterface(win::IID_IUnknown, reinterpret_cast<void**>(iterator));
}

win::HRESULT KYVXMLAccessor::GetIterator(win::IUnknown** ppUnknownIterator) {
  if (!ppUnknownIterator || *ppUnknownIterator)
    return win::E_POINTER;
  if (!document_)
    return win::E_ABORT;
  return NewIterator(document_->Begin(), ppUnknownIterator);
}

win::HRESULT KYVXMLAccessor::FindOption(win::BSTR bstrOption, win::IUnknown** ppUnknownIterator) {
  if (!bstrOption || win::SysStringLen(bstrOption) == 0 || !ppUnknownIterator ||
      *ppUnknownIterator) {
    return win::E_POINTER;
  }
  if (!document_)
    return win::E_ABORT;
  const std::optional<std::string> name = AnsiOf(bstrOption);
  if (!name)
    return win::E_INVALIDARG;
  OptionsIterator position = document_->Begin();
  while (position.IsValid() && StringUtility::CompareNoCase(position.GetEntry().name, *name) != 0) {
    position.Advance();
  }
  return NewIterator(position, ppUnknownIterator);
}

win::HRESULT KYVXMLAccessor::Save(win::LONG* pbResult) {
  if (!document_)
    return win::E_ABORT;
  if (!pbResult)
    return win::E_POINTER;
  *pbResult = document_->Save() ? 1 : 0;
  return *pbResult ? win::S_OK : win::S_FALSE;
}

win::HRESULT KYVXMLAccessor::IsAutoSaving(win::LONG* pbAutoSaving) {
  if (!document_)
    return win::E_ABORT;
  if (!pbAutoSaving)
    return win::E_POINTER;
  *pbAutoSaving = document_->IsAutoSaving() ? 1 : 0;
  return *pbAutoSaving ? win::S_OK : win::S_FALSE;
}

win::HRESULT KYVXMLAccessor::SetAutoSaving(win::LONG bAutoSaving) {
  if (!document_)
    return win::E_ABORT;
  if (!document_->IsBound())
    return win::S_FALSE;
  document_->SetAutoSaving(bAutoSaving != 0);
  return win::S_OK;
}

win::HRESULT KYVXMLAccessor::GetCount(win::LONG bIncludeAdvanced, win::LONG* plCount) {
  if (!plCount)
    return win::E_POINTER;
  if (!document_)
    return win::E_ABORT;
  win::LONG count = 0;
  for (OptionsIterator entry = document_->Begin(); entry.IsValid(); entry.Advance()) {
    if (bIncludeAdvanced || !IsGroupAdvanced(entry.GetEntry().group))
      ++count;
  }
  *plCount = count;
  return win::S_OK;
}

win::HRESULT KYVXMLAccessor::IsMemoryFile(win::LONG* pbMemoryFile) {
  if (!pbMemoryFile)
    return win::E_POINTER;
  if (!document_)
    return win::E_ABORT;
  *pbMemoryFile = document_->IsBound() ? 0 : 1;
  return win::S_OK;
}

win::HRESULT KYVXMLAccessor::GetLastError(win::ULONG* pdwLastError) {
  if (!pdwLastError)
    return win::E_POINTER;
  if (!document_)
    return win::E_ABORT;
  *pdwLastError = document_->GetLastError();
  return win::S_OK;
}
