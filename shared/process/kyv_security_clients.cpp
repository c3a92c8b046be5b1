#include "shared/process/kyv_security_clients.h"

#include "platform/com/bstr.h"
#include "platform/com/runtime.h"

namespace {

// A text argument passed by reference; the component may replace it.
class TextArgument {
 public:
  explicit TextArgument(const std::string& text) : bstr_(win::AnsiToBstr(text)) {}
  TextArgument(const TextArgument&) = delete;
  TextArgument& operator=(const TextArgument&) = delete;
  ~TextArgument() { win::SysFreeString(bstr_); }

  win::BSTR* Address() { return &bstr_; }
  std::string Text() const { return win::BstrToAnsi(bstr_).value_or(std::string()); }

 private:
  win::BSTR bstr_;
};

}  // namespace

template <class Interface>
KYVSecurityClient<Interface>::KYVSecurityClient(const win::CLSID& clsid) {
  win::CoInitialize(nullptr);
  created_ = win::CoCreateInstance(clsid, nullptr, win::CLSCTX_INPROC_SERVER, Interface::kIid,
                                   object_.ReleaseAndGetVoidAddressOf()) == win::S_OK;
  if (!created_)
    object_.Reset();
}

template <class Interface>
win::HRESULT KYVSecurityClient<Interface>::Call(
    const std::function<win::HRESULT(Interface&, win::BSTR* key)>& call,
    const std::function<void()>& take_over) {
  if (!created_)
    return win::E_ABORT;
  win::BSTR raw_key = win::WideToBstr(kSecurityCallerKey);
  const win::HRESULT result = call(*object_.Get(), &raw_key);
  const win::UniqueBstr key(raw_key);
  if (key.View() != std::u16string_view(kSecurityComponentKey))
    return win::E_FAIL;
  if (take_over)
    take_over();
  return result;
}

template class KYVSecurityClient<IScriptChecksum>;
template class KYVSecurityClient<ICommandLine>;

win::HRESULT SecurityScriptChecksum::IsScriptApproved(const std::string& script_name,
                                                      int& approval_code) {
  TextArgument name(script_name);
  win::INT code = 0;
  return Call([&](IScriptChecksum& checksum,
                  win::BSTR* key) { return checksum.IsScriptApproved(name.Address(), &code, key); },
              [&] { approval_code = code; });
}

win::HRESULT SecurityScriptChecksum::SetScriptPath(const std::string& folder) {
  TextArgument path(folder);
  return Call([&](IScriptChecksum& checksum, win::BSTR* key) {
    return checksum.SetScriptPath(path.Address(), key);
  });
}

win::HRESULT SecurityScriptChecksum::AddScript(const std::string& script_name) {
  TextArgument name(script_name);
  return Call([&](IScriptChecksum& checksum, win::BSTR* key) {
    return checksum.AddScript(name.Address(), key);
  });
}

win::HRESULT SecurityScriptChecksum::FirstScript() {
  return Call([](IScriptChecksum& checksum, win::BSTR* key) { return checksum.FirstScript(key); });
}

win::HRESULT SecurityScriptChecksum::NextScript() {
  return Call([](IScriptChecksum& checksum, win::BSTR* key) { return checksum.NextScript(key); });
}

win::HRESULT SecurityScriptChecksum::EndOfScripts(bool& end) {
  win::LONG value = end ? 1 : 0;
  return Call(
      [&](IScriptChecksum& checksum, win::BSTR* key) { return checksum.EndOfScripts(&value, key); },
      [&] { end = value != 0; });
}

win::HRESULT SecurityScriptChecksum::RemoveScript() {
  return Call([](IScriptChecksum& checksum, win::BSTR* key) { return checksum.RemoveScript(key); });
}

win::HRESULT SecurityScriptChecksum::GetScript(std::string& script_name) {
  TextArgument name(script_name);
  return Call([&](IScriptChecksum& checksum,
                  win::BSTR* key) { return checksum.GetScript(name.Address(), key); },
              [&] { script_name = name.Text(); });
}

bool SecurityScriptChecksum::IsApproved(const std::string& folder, const std::string& file_name) {
  // The component joins the folder and the name as they are.
  const std::string path = folder.empty() || folder.back() == '\\' ? folder : folder + "\\";
  int code = 0;
  return SetScriptPath(path) == win::S_OK && IsScriptApproved(file_name, code) == win::S_OK &&
         code == kScriptApproved;
}

win::HRESULT SecurityCommandLine::GetCommandLine(std::string& command_line) {
  TextArgument text(command_line);
  return Call([&](ICommandLine& object,
                  win::BSTR* key) { return object.GetCommandLine(text.Address(), key); },
              [&] { command_line = text.Text(); });
}

win::HRESULT SecurityCommandLine::SetCommandLine(const std::string& command_line) {
  TextArgument text(command_line);
  return Call([&](ICommandLine& object, win::BSTR* key) {
    return object.SetCommandLine(text.Address(), key);
  });
}
