// ScriptChecksum: approves migration scripts by comparing the checksum of a script file with the
// one stored for its name in the security settings.
#ifndef SERVERS_SECURITY_SCRIPT_CHECKSUM_H_
#define SERVERS_SECURITY_SCRIPT_CHECKSUM_H_

#include <cstdint>
#include <string>

#include "platform/com/com_object.h"
#include "servers/security/kyv_security_interfaces.h"
#include "servers/security/security_settings.h"

class ScriptChecksum : public win::ComObjectRoot, public win::DispatchImpl<IScriptChecksum> {
 public:
  static const win::InterfaceEntry* InterfaceMap();
  win::HRESULT FinalConstruct();

  win::HRESULT IsScriptApproved(win::BSTR* bstrScriptName,
                                win::INT* nApprovalCode,
                                win::BSTR* bstrKey) override;
  win::HRESULT SetScriptPath(win::BSTR* bstrScriptPath, win::BSTR* bstrKey) override;
  win::HRESULT AddScript(win::BSTR* bstrScriptName, win::BSTR* bstrKey) override;
  win::HRESULT FirstScript(win::BSTR* bstrKey) override;
  win::HRESULT NextScript(win::BSTR* bstrKey) override;
  win::HRESULT EndOfScripts(win::LONG* bEndOfScripts, win::BSTR* bstrKey) override;
  win::HRESULT RemoveScript(win::BSTR* bstrKey) override;
  win::HRESULT GetScript(win::BSTR* bstrScriptName, win::BSTR* bstrKey) override;

 private:
  // The checksum of the script folder's file `name`; false when it cannot be read (missing, a
  // folder, empty or locked).
  bool ComputeFileChecksum(const std::string& name, std::uint32_t* checksum) const;

  bool settings_available_ = false;
  SecuritySettings settings_;
  std::string script_folder_;
};

#endif  // SERVERS_SECURITY_SCRIPT_CHECKSUM_H_
