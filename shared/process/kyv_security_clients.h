// Clients of KYVSecurity's script-approval and command-line objects. Each call carries the
// engine's caller key and counts only when the component's key comes back: an answer with
// another key is refused (E_FAIL) and its out values are not taken over.
#ifndef SHARED_PROCESS_KYV_SECURITY_CLIENTS_H_
#define SHARED_PROCESS_KYV_SECURITY_CLIENTS_H_

#include <functional>
#include <string>

#include "platform/com/com_ptr.h"
#include "servers/security/kyv_security_interfaces.h"

// The approval codes of IsScriptApproved.
inline constexpr int kScriptApproved = 1;
inline constexpr int kScriptDifferent = -1;
inline constexpr int kScriptUnreadable = -2;

template <class Interface>
class KYVSecurityClient {
 public:
  KYVSecurityClient(const KYVSecurityClient&) = delete;
  KYVSecurityClient& operator=(const KYVSecurityClient&) = delete;
  virtual ~KYVSecurityClient() = default;

  // Created only when the component was made with exactly S_OK.
  bool IsCreated() const { return created_; }

 protected:
  explicit KYVSecurityClient(const win::CLSID& clsid);
  // For a given object (tests): created when it is not null.
  explicit KYVSecurityClient(Interface* object) : object_(object), created_(object != nullptr) {}

  // E_ABORT without an object; E_FAIL when the answer's key is not the component's; else the
  // call's answer, after `take_over` took the out values.
  win::HRESULT Call(const std::function<win::HRESULT(Interface&, win::BSTR* key)>& call,
                    const std::function<void()>& take_over = nullptr);

 private:
  win::ComPtr<Interface> object_;
  bool created_ = false;
};

class SecurityScriptChecksum : public KYVSecurityClient<IScriptChecksum> {
 public:
  SecurityScriptChecksum() : KYVSecurityClient(CLSID_ScriptChecksum) {}
  explicit SecurityScriptChecksum(IScriptChecksum* object) : KYVSecurityClient(object) {}

  // `approval_code` is written only on a verified answer.
  win::HRESULT IsScriptApproved(const std::string& script_name, int& approval_code);
  win::HRESULT SetScriptPath(const std::string& folder);
  win::HRESULT AddScript(const std::string& script_name);
  win::HRESULT FirstScript();
  win::HRESULT NextScript();
  win::HRESULT EndOfScripts(bool& end);
  win::HRESULT RemoveScript();
  win::HRESULT GetScript(std::string& script_name);

  // True when the file of `folder` answers S_OK and approval code 1.
  bool IsApproved(const std::string& folder, const std::string& file_name);
};

class SecurityCommandLine : public KYVSecurityClient<ICommandLine> {
 public:
  SecurityCommandLine() : KYVSecurityClient(CLSID_CommandLine) {}
  explicit SecurityCommandLine(ICommandLine* object) : KYVSecurityClient(object) {}

  win::HRESULT GetCommandLine(std::string& command_line);
  win::HRESULT SetCommandLine(const std::string& command_line);
};

#endif  // SHARED_PROCESS_KYV_SECURITY_CLIENTS_H_
