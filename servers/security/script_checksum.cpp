#include "servers/security/script_checksum.h"

#include "platform/win/file_mapping.h"
#include "platform/win/files.h"
#include "platform/win/handle_table.h"
#include "servers/security/caller_key.h"
#include "shared/crypto/check_sum.h"

namespace {

constexpr char kEveryScript[] = "All_Scripts_Are_Valid";

// Closes a handle when the scope ends.
class ScopedHandle {
 public:
  explicit ScopedHandle(win::HANDLE handle) : handle_(handle) {}
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;
  ~ScopedHandle() {
    if (IsValid())
      win::CloseHandle(handle_);
  }
  bool IsValid() const { return handle_ && handle_ != win::INVALID_HANDLE_VALUE; }
  win::HANDLE Get() const { return handle_; }

 private:
  win::HANDLE handle_;
};

}  // namespace

const win::InterfaceEntry* ScriptChecksum::InterfaceMap() {
  static const win::InterfaceEntry map[] = {
      win::InterfaceEntryOf<ScriptChecksum, win::IUnknown, IScriptChecksum>(),
      win::InterfaceEntryOf<ScriptChecksum, win::IDispatch, IScriptChecksum>(),
      win::InterfaceEntryOf<ScriptChecksum, IScriptChecksum>(),
      {}};
  return map;
}

win::HRESULT ScriptChecksum::FinalConstruct() {
  settings_available_ = settings_.Load() == win::S_OK;
  return win::S_OK;
}

bool ScriptChecksum::ComputeFileChecksum(const std::string& name, std::uint32_t* checksum) const {
  // The folder and the name are joined as they are.
  const std::string path = script_folder_ + name;
  const win::DWORD attributes = win::GetFileAttributes(path.c_str());
  if (attributes == win::INVALID_FILE_ATTRIBUTES || (attributes & win::FILE_ATTRIBUTE_DIRECTORY))
    return false;
  const ScopedHandle file(win::CreateFile(path.c_str(), win::GENERIC_READ, win::FILE_SHARE_READ,
                                          nullptr, win::OPEN_EXISTING, win::FILE_ATTRIBUTE_NORMAL,
                                          nullptr));
  if (!file.IsValid())
    return false;
  const win::DWORD size = win::GetFileSize(file.Get(), nullptr);
  if (size == 0 || size == 0xFFFFFFFF)
    return false;
  const ScopedHandle mapping(
      win::CreateFileMapping(file.Get(), nullptr, win::PAGE_READONLY, 0, 0, nullptr));
  if (!mapping.IsValid())
    return false;
  const void* view = win::MapViewOfFile(mapping.Get(), win::FILE_MAP_READ, 0, 0, 0);
  if (!view)
    return false;
  *checksum = CheckSum::Compute(view, size, 0);
  win::UnmapViewOfFile(view);
  return true;
}

win::HRESULT ScriptChecksum::IsScriptApproved(win::BSTR* bstrScriptName,
                                              win::INT* nApprovalCode,
                                              win::BSTR* bstrKey) {
  if (const win::HRESULT hr = CheckCallerKey(settings_available_, bstrKey); hr != win::S_OK)
    return hr;
  if (!nApprovalCode)
    return win::E_POINTER;
  const std::optional<std::string> requested = AnsiArgument(bstrScriptName);
  if (!requested)
    return win::E_INVALIDARG;
  std::uint32_t computed = 0;
  if (!ComputeFileChecksum(*requested, &computed)) {
    *nApprovalCode = -2;
    return win::S_OK;
  }
  std::string matched = *requested;
  std::uint32_t stored = 0;
  bool found = false;
  if (win::FAILED(settings_.FindScript(&matched, &stored, &found)))
    return win::S_FALSE;
  *nApprovalCode = found && stored == computed ? 1 : -1;
  // The blanket approval comes only from a stored entry of that name, never from the name a
  // caller asks for.
  if (found && matched == kEveryScript)
    *nApprovalCode = 1;
  return win::S_OK;
}

win::HRESULT ScriptChecksum::SetScriptPath(win::BSTR* bstrScriptPath, win::BSTR* bstrKey) {
  if (const win::HRESULT hr = CheckCallerKey(settings_available_, bstrKey); hr != win::S_OK)
    return hr;
  const std::optional<std::string> folder = AnsiArgument(bstrScriptPath);
  if (!folder)
    return win::E_INVALIDARG;
  script_folder_ = *folder;
  return win::S_OK;
}

win::HRESULT ScriptChecksum::AddScript(win::BSTR* bstrScriptName, win::BSTR* bstrKey) {
  if (const win::HRESULT hr = CheckCallerKey(settings_available_, bstrKey); hr != win::S_OK)
    return hr;
  const std::optional<std::string> name = AnsiArgument(bstrScriptName);
  if (!name)
    return win::E_INVALIDARG;
  std::uint32_t checksum = 0;
  if (!ComputeFileChecksum(*name, &checksum))
    return win::E_FAIL;
  return win::FAILED(settings_.AddScript(*name, checksum)) ? win::S_FALSE : win::S_OK;
}

win::HRESULT ScriptChecksum::FirstScript(win::BSTR* bstrKey) {
  if (const win::HRESULT hr = CheckCallerKey(settings_available_, bstrKey); hr != win::S_OK)
    return hr;
  settings_.First();
  return win::S_OK;
}

win::HRESULT ScriptChecksum::NextScript(win::BSTR* bstrKey) {
  if (const win::HRESULT hr = CheckCallerKey(settings_available_, bstrKey); hr != win::S_OK)
    return hr;
  settings_.Next();
  return win::S_OK;
}

win::HRESULT ScriptChecksum::EndOfScripts(win::LONG* bEndOfScripts, win::BSTR* bstrKey) {
  if (const win::HRESULT hr = CheckCallerKey(settings_available_, bstrKey); hr != win::S_OK)
    return hr;
  if (!bEndOfScripts)
    return win::E_POINTER;
  bool end = true;
  settings_.IsEnd(&end);
  *bEndOfScripts = end ? 1 : 0;
  return win::S_OK;
}

win::HRESULT ScriptChecksum::RemoveScript(win::BSTR* bstrKey) {
  if (const win::HRESULT hr = CheckCallerKey(settings_available_, bstrKey); hr != win::S_OK)
    return hr;
  return win::FAILED(settings_.RemoveScript()) ? win::S_FALSE : win::S_OK;
}

win::HRESULT ScriptChecksum::GetScript(win::BSTR* bstrScriptName, win::BSTR* bstrKey) {
  if (const win::HRESULT hr = CheckCallerKey(settings_available_, bstrKey); hr != win::S_OK)
    return hr;
  std::string name;
  if (!bstrScriptName || win::FAILED(settings_.GetScript(&name)))
    return win::S_FALSE;
  win::SysFreeString(*bstrScriptName);
  *bstrScriptName = win::AnsiToBstr(name);
  return win::S_OK;
}
