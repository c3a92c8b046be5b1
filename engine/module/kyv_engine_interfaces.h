// The engine's COM contract: its class, type library, the IKYVEngine interface, the event
// interface through which it reports connection changes, and the namespace of its requests.
#ifndef ENGINE_MODULE_KYV_ENGINE_INTERFACES_H_
#define ENGINE_MODULE_KYV_ENGINE_INTERFACES_H_

#include <span>

#include "platform/com/dispatch_impl.h"
#include "shared/request/soap_namespaces.h"

inline constexpr win::CLSID CLSID_KYVEngine = win::MakeGuid("C313A386-DBC6-41F6-888A-7E4854A06C09");
inline constexpr win::GUID LIBID_KYVENGINEIMPLLib =
    win::MakeGuid("E90A3FBE-20D2-416A-8ABD-19555FDD6195");
// The dispatch interface of the Connected event (dispatch id 1, one long: 1 connected, 0 lost).
inline constexpr win::IID DIID__IKYVEngineEvents =
    win::MakeGuid("7527A482-81EB-4662-BEF6-D9F775556F88");
inline constexpr win::DISPID kConnectedDispid = 1;

struct IKYVEngine : win::IDispatch {
  static constexpr win::IID kIid = win::MakeGuid("2A1920AC-32CE-4518-BA2D-35C7CB7B4FBF");

  // The status object the engine reports through; E_INVALIDARG for a null out pointer or one
  // already holding an interface, E_FAIL when the engine's status has no object.
  virtual win::HRESULT get_Status(win::IUnknown** status) = 0;
  // Null changes nothing; an object without ITalvoraStatus gives E_INVALIDARG.
  virtual win::HRESULT put_Status(win::IUnknown* status) = 0;
  // Runs a command line: S_OK when it succeeded, S_FALSE when it failed, E_INVALIDARG when it
  // does not parse.
  virtual win::HRESULT DoCommand(win::BSTR bstrCommandLine, win::LONG* pbResult) = 0;

  static std::span<const win::DispatchMember<IKYVEngine>> DispatchMembers() {
    static const win::DispatchMember<IKYVEngine> members[] = {
        win::PropertyGet<&IKYVEngine::get_Status>(1, "Status"),
        win::PropertyPut<&IKYVEngine::put_Status>(1, "Status"),
        win::Method<&IKYVEngine::DoCommand>(2, "DoCommand"),
    };
    return members;
  }

 protected:
  ~IKYVEngine() = default;
};

#endif  // ENGINE_MODULE_KYV_ENGINE_INTERFACES_H_
