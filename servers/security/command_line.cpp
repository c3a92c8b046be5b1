#include "servers/security/command_line.h"

#include "servers/security/caller_key.h"

const win::InterfaceEntry* CommandLine::InterfaceMap() {
  static const win::InterfaceEntry map[] = {
      win::InterfaceEntryOf<CommandLine, win::IUnknown, ICommandLine>(),
      win::InterfaceEntryOf<CommandLine, win::IDispatch, ICommandLine>(),
      win::InterfaceEntryOf<CommandLine, ICommandLine>(),
      {}};
  return map;
}

win::HRESULT CommandLine::FinalConstruct() {
  settings_available_ = settings_.Load() == win::S_OK;
  return win::S_OK;
}

win::HRESULT CommandLine::GetCommandLine(win::BSTR* bstrCommandLine, win::BSTR* bstrKey) {
  if (const win::HRESULT hr = CheckCallerKey(settings_available_, bstrKey); hr != win::S_OK)
    return hr;
  std::string text;
  if (!bstrCommandLine || win::FAILED(settings_.GetCommandLine(&text)))
    return win::S_FALSE;
  win::SysFreeString(*bstrCommandLine);
  *bstrCommandLine = win::AnsiToBstr(text);
  return win::S_OK;
}

win::HRESULT CommandLine::SetCommandLine(win::BSTR* bstrCommandLine, win::BSTR* bstrKey) {
  if (const win::HRESULT hr = CheckCallerKey(settings_available_, bstrKey); hr != win::S_OK)
    return hr;
  const std::optional<std::string> text = AnsiArgument(bstrCommandLine);
  if (!text)
    return win::E_INVALIDARG;
  return win::FAILED(settings_.SetCommandLine(*text)) ? win::S_FALSE : win::S_OK;
}
