// Clients of the security-identifier server: an account resolved by name, its kind and group
// memberships, and changes to them. Every call keeps its HRESULT as the last one; the boolean and
// numeric questions answer false or 0 without an object.
#ifndef ENGINE_EXECUTOR_SECURITY_IDENTIFIER_CLIENT_H_
#define ENGINE_EXECUTOR_SECURITY_IDENTIFIER_CLIENT_H_

#include <memory>
#include <string>

#include "platform/com/com_ptr.h"
#include "servers/securityaccess/security_access_interfaces.h"
#include "shared/errors/system_error.h"

class SecurityIdentifierIteratorClient;

class SecurityIdentifierClient {
 public:
  // A new SecurityIdentifierCOM object; the creation's HRESULT is the last one.
  SecurityIdentifierClient();
  // The given object (a reference is added); none leaves the client without an object.
  explicit SecurityIdentifierClient(ISecurityIdentifierCOM* object);
  SecurityIdentifierClient(const SecurityIdentifierClient& other) = default;
  SecurityIdentifierClient& operator=(const SecurityIdentifierClient& other) = default;
  ~SecurityIdentifierClient();

  bool HasObject() const { return static_cast<bool>(object_); }
  win::HRESULT GetLastResult() const { return last_result_; }

  bool IsValid();
  bool Resolve();
  bool IsResolved();
  bool ResolveThreadUser();
  // True when the component answered S_OK.
  bool AddToGroup(const std::string& group_name, const std::string& group_domain);
  bool RemoveFromGroup(const std::string& group_name, const std::string& group_domain);

  // The text getters and setters, and GetIterator, need an object.
  std::string GetSID();
  std::string GetName();
  std::string GetDomain();
  void SetSID(const std::string& text);
  void SetName(const std::string& text);
  void SetDomain(const std::string& text);
  SecurityIdentifierIteratorClient GetIterator();

  // The component's last Win32 error; 0 without an object.
  SystemError GetLastError();
  void SetLastError(win::DWORD error);
  win::LONG GetAccountType();

 private:
  // Keeps the result and answers whether the flag came back non-zero.
  bool Flag(win::HRESULT (ISecurityIdentifierCOM::*method)(win::LONG*));
  std::string Text(win::HRESULT (ISecurityIdentifierCOM::*getter)(win::BSTR*));
  void SetText(win::HRESULT (ISecurityIdentifierCOM::*setter)(win::BSTR), const std::string& text);

  win::ComPtr<ISecurityIdentifierCOM> object_;
  win::HRESULT last_result_ = win::S_OK;
};

// Walks the groups of an account. The current group is fetched once per position.
class SecurityIdentifierIteratorClient {
 public:
  // A new SecurityIdentifierIterator object.
  SecurityIdentifierIteratorClient();
  explicit SecurityIdentifierIteratorClient(ISecurityIdentifierIterator* iterator);
  SecurityIdentifierIteratorClient(const SecurityIdentifierIteratorClient& other);
  SecurityIdentifierIteratorClient& operator=(const SecurityIdentifierIteratorClient& other);
  ~SecurityIdentifierIteratorClient();

  // Standing on a group.
  bool IsValid();
  // Moves on, dropping the current group.
  bool Increment();
  // The current group; throws _com_error(E_POINTER) when the component gives none.
  SecurityIdentifierClient& GetObject();
  win::HRESULT GetLastResult() const { return last_result_; }

 private:
  win::ComPtr<ISecurityIdentifierIterator> iterator_;
  std::unique_ptr<SecurityIdentifierClient> current_;
  win::HRESULT last_result_ = win::S_OK;
};

#endif  // ENGINE_EXECUTOR_SECURITY_IDENTIFIER_CLIENT_H_
