// KYVSecurity's classes and interfaces: script approval by checksum and the protected command
// line. Every method takes the caller key in its last argument and answers with the component
// key there.
#ifndef SERVERS_SECURITY_KYV_SECURITY_INTERFACES_H_
#define SERVERS_SECURITY_KYV_SECURITY_INTERFACES_H_

#include <span>

#include "platform/com/dispatch_impl.h"

inline constexpr win::CLSID CLSID_ScriptChecksum =
    win::MakeGuid("521A8A5F-7DA6-4602-8CB9-C469F356D362");
inline constexpr win::CLSID CLSID_CommandLine =
    win::MakeGuid("7E85C4E7-BF40-426A-B85E-ED6FB5500F16");
inline constexpr win::GUID LIBID_KYVSECURITYLib =
    win::MakeGuid("6921B5D8-8199-44E3-86A3-D4276AC973A2");

// The keys exchanged with every call: clients pass the caller key and accept an answer only when
// the component key comes back (compared exactly).
inline constexpr char16_t kSecurityCallerKey[] = u"Qs4RvLx8Tn2WkP6z";
inline constexpr char16_t kSecurityComponentKey[] = u"Hb7YcJm3Fd9GtE5a";

// The methods pass their texts in and out through BSTR pointers: late-bound callers pass every
// argument by reference. Dispatch ids run from 1 in the order of the methods.
struct IScriptChecksum : win::IDispatch {
  static constexpr win::IID kIid = win::MakeGuid("28B70894-CECE-45B4-82E1-A21219F1FAF2");

  virtual win::HRESULT IsScriptApproved(win::BSTR* bstrScriptName,
                                        win::INT* nApprovalCode,
                                        win::BSTR* bstrKey) = 0;
  virtual win::HRESULT SetScriptPath(win::BSTR* bstrScriptPath, win::BSTR* bstrKey) = 0;
  virtual win::HRESULT AddScript(win::BSTR* bstrScriptName, win::BSTR* bstrKey) = 0;
  virtual win::HRESULT FirstScript(win::BSTR* bstrKey) = 0;
  virtual win::HRESULT NextScript(win::BSTR* bstrKey) = 0;
  virtual win::HRESULT EndOfScripts(win::LONG* bEndOfScripts, win::BSTR* bstrKey) = 0;
  virtual win::HRESULT RemoveScript(win::BSTR* bstrKey) = 0;
  virtual win::HRESULT GetScript(win::BSTR* bstrScriptName, win::BSTR* bstrKey) = 0;

  static std::span<const win::DispatchMember<IScriptChecksum>> DispatchMembers() {
    static const win::DispatchMember<IScriptChecksum> members[] = {
        win::MethodByReference<&IScriptChecksum::IsScriptApproved>(1, "IsScriptApproved"),
        win::MethodByReference<&IScriptChecksum::SetScriptPath>(2, "SetScriptPath"),
        win::MethodByReference<&IScriptChecksum::AddScript>(3, "AddScript"),
        win::MethodByReference<&IScriptChecksum::FirstScript>(4, "FirstScript"),
        win::MethodByReference<&IScriptChecksum::NextScript>(5, "NextScript"),
        win::MethodByReference<&IScriptChecksum::EndOfScripts>(6, "EndOfScripts"),
        win::MethodByReference<&IScriptChecksum::RemoveScript>(7, "RemoveScript"),
        win::MethodByReference<&IScriptChecksum::GetScript>(8, "GetScript"),
    };
    return members;
  }

 protected:
  ~IScriptChecksum() = default;
};

struct ICommandLine : win::IDispatch {
  static constexpr win::IID kIid = win::MakeGuid("CCF2E16E-FC06-46C8-9F6A-FCB6BC3297B5");

  virtual win::HRESULT GetCommandLine(win::BSTR* bstrCommandLine, win::BSTR* bstrKey) = 0;
  virtual win::HRESULT SetCommandLine(win::BSTR* bstrCommandLine, win::BSTR* bstrKey) = 0;

  static std::span<const win::DispatchMember<ICommandLine>> DispatchMembers() {
    static const win::DispatchMember<ICommandLine> members[] = {
        win::MethodByReference<&ICommandLine::GetCommandLine>(1, "GetCommandLine"),
        win::MethodByReference<&ICommandLine::SetCommandLine>(2, "SetCommandLine"),
    };
    return members;
  }

 protected:
  ~ICommandLine() = default;
};

#endif  // SERVERS_SECURITY_KYV_SECURITY_INTERFACES_H_
