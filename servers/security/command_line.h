// CommandLine: the protected command line kept enciphered in the security settings.
#ifndef SERVERS_SECURITY_COMMAND_LINE_H_
#define SERVERS_SECURITY_COMMAND_LINE_H_

#include "platform/com/com_object.h"
#include "servers/security/kyv_security_interfaces.h"
#include "servers/security/security_settings.h"

class CommandLine : public win::ComObjectRoot, public win::DispatchImpl<ICommandLine> {
 public:
  static const win::InterfaceEntry* InterfaceMap();
  win::HRESULT FinalConstruct();

  win::HRESULT GetCommandLine(win::BSTR* bstrCommandLine, win::BSTR* bstrKey) override;
  win::HRESULT SetCommandLine(win::BSTR* bstrCommandLine, win::BSTR* bstrKey) override;

 private:
  bool settings_available_ = false;
  SecuritySettings settings_;
};

#endif  // SERVERS_SECURITY_COMMAND_LINE_H_
