// The interfaces and identifiers of the KYVScript server: the script object's host-facing
// interfaces, the symbol interface and the event interface the script raises.
#ifndef SCRIPT_SERVER_SCRIPT_INTERFACES_H_
#define SCRIPT_SERVER_SCRIPT_INTERFACES_H_

#include <span>

#include "platform/com/dispatch_impl.h"

namespace kyvscript {

using win::BSTR;
using win::HRESULT;
using win::IUnknown;
using win::LONG;

inline constexpr win::GUID kLibid = win::MakeGuid("51965CFC-B029-4B3B-9E53-994622E183F5");
inline constexpr win::CLSID kScriptClsid = win::MakeGuid("60A30489-579D-492E-9A04-DD749A07C3C2");
inline constexpr win::CLSID kSymbolClsid = win::MakeGuid("B93BE788-A0D7-11D3-B0E0-00A0C9D54B25");
inline constexpr win::IID kExecutorIid = win::MakeGuid("1A63D2F6-394E-4141-A383-478435D6D5A0");

struct ISymbol : win::IDispatch {
  static constexpr win::IID kIid = win::MakeGuid("B93BE787-A0D7-11D3-B0E0-00A0C9D54B25");
  virtual HRESULT GetName(BSTR* pbstrName) = 0;
  virtual HRESULT GetIntegerValue(LONG* pnValue) = 0;
  virtual HRESULT GetStringValue(BSTR* pbstrValue) = 0;
  virtual HRESULT SetIntegerValue(LONG nValue) = 0;
  virtual HRESULT SetStringValue(BSTR bstrValue) = 0;
  virtual HRESULT GetFullName(BSTR* pbstrFullName) = 0;

  static std::span<const win::DispatchMember<ISymbol>> DispatchMembers() {
    static const win::DispatchMember<ISymbol> members[] = {
        win::Method<&ISymbol::GetName>(1, "GetName"),
        win::Method<&ISymbol::GetIntegerValue>(2, "GetIntegerValue"),
        win::Method<&ISymbol::GetStringValue>(3, "GetStringValue"),
        win::Method<&ISymbol::SetIntegerValue>(4, "SetIntegerValue"),
        win::Method<&ISymbol::SetStringValue>(5, "SetStringValue"),
        win::Method<&ISymbol::GetFullName>(6, "GetFullName"),
    };
    return members;
  }
};

struct IScript : win::IDispatch {
  static constexpr win::IID kIid = win::MakeGuid("BABD9B84-02F5-4D6E-9D8B-71CFC70037C4");
  virtual HRESULT GetScriptName(BSTR* szScriptName) = 0;
  virtual HRESULT SetScriptName(BSTR strScriptName) = 0;
  virtual HRESULT GetExecutor(IUnknown** ppUnknown) = 0;
  virtual HRESULT SetExecutor(IUnknown* pUnknown) = 0;
  virtual HRESULT UseCompiler(LONG nEnableFlag) = 0;
  virtual HRESULT GetCompilerFolder(BSTR* ppbstrFolderPath) = 0;
  virtual HRESULT SetCompilerFolder(BSTR bstrFolderPath) = 0;
  virtual HRESULT GetScriptFolder(BSTR* ppbstrFolderPath) = 0;
  virtual HRESULT SetScriptFolder(BSTR bstrFolderPath) = 0;
  virtual HRESULT GetStatus(IUnknown** ppUnknown) = 0;
  virtual HRESULT SetStatus(IUnknown* pUnknown) = 0;
  virtual HRESULT GetCompiledName(BSTR* pbstrCompiledName) = 0;
  virtual HRESULT SetCompiledName(BSTR bstrCompiledName) = 0;
  virtual HRESULT GetRawScriptExtension(BSTR* pbstrExtensionName) = 0;
  virtual HRESULT GetCompiledScriptExtension(BSTR* pbstrExtensionName) = 0;

  static std::span<const win::DispatchMember<IScript>> DispatchMembers() {
    static const win::DispatchMember<IScript> members[] = {
        win::Method<&IScript::GetScriptName>(1, "GetScriptName"),
        win::Method<&IScript::SetScriptName>(2, "SetScriptName"),
        win::Method<&IScript::GetExecutor>(3, "GetExecutor"),
        win::Method<&IScript::SetExecutor>(4, "SetExecutor"),
        win::Method<&IScript::UseCompiler>(5, "UseCompiler"),
        win::Method<&IScript::GetCompilerFolder>(6, "GetCompilerFolder"),
        win::Method<&IScript::SetCompilerFolder>(7, "SetCompilerFolder"),
        win::Method<&IScript::GetScriptFolder>(8, "GetScriptFolder"),
        win::Method<&IScript::SetScriptFolder>(9, "SetScriptFolder"),
        win::Method<&IScript::GetStatus>(10, "GetStatus"),
        win::Method<&IScript::SetStatus>(11, "SetStatus"),
        win::Method<&IScript::GetCompiledName>(12, "GetCompiledName"),
        win::Method<&IScript::SetCompiledName>(13, "SetCompiledName"),
        win::Method<&IScript::GetRawScriptExtension>(14, "GetRawScriptExtension"),
        win::Method<&IScript::GetCompiledScriptExtension>(15, "GetCompiledScriptExtension"),
    };
    return members;
  }
};

struct IScriptEvaluator : win::IDispatch {
  static constexpr win::IID kIid = win::MakeGuid("54E85B53-A5F8-4B1C-B7E0-1689C4E32F3F");
  virtual HRESULT GetSymbol(BSTR bstrSymbolName, LONG nGlobalFlag, ISymbol** ppSymbol) = 0;
  virtual HRESULT ReleaseSymbols() = 0;
  virtual HRESULT Detect() = 0;
  virtual HRESULT Apply(BSTR bstrFunctionName) = 0;
  virtual HRESULT Store(BSTR bstrFunctionName) = 0;
  virtual HRESULT Validate(BSTR bstrFunctionName) = 0;
  virtual HRESULT CheckSyntax() = 0;
  virtual HRESULT DumpSymbols(BSTR bstrFilePath) = 0;
  virtual HRESULT Cancel() = 0;
};

struct IScriptEvaluator2 : IScriptEvaluator {
  static constexpr win::IID kIid = win::MakeGuid("AFFFE3BE-168D-4045-948F-483781B0819F");
  virtual HRESULT GetOptions() = 0;
  virtual HRESULT GetBreakPoints() = 0;
  virtual HRESULT get_IsDebugging(LONG* pVal) = 0;
  virtual HRESULT put_IsDebugging(LONG newVal) = 0;
  virtual HRESULT FullCompile() = 0;
  virtual HRESULT get_IsFullCompiled(LONG* pVal) = 0;

  // The inherited methods as members of this interface, for its dispatch table; not virtual,
  // so the vtable is unchanged.
  HRESULT CallGetSymbol(BSTR name, LONG global, ISymbol** symbol) {
    return GetSymbol(name, global, symbol);
  }
  HRESULT CallReleaseSymbols() { return ReleaseSymbols(); }
  HRESULT CallDetect() { return Detect(); }
  HRESULT CallApply(BSTR name) { return Apply(name); }
  HRESULT CallStore(BSTR name) { return Store(name); }
  HRESULT CallValidate(BSTR name) { return Validate(name); }
  HRESULT CallCheckSyntax() { return CheckSyntax(); }
  HRESULT CallDumpSymbols(BSTR path) { return DumpSymbols(path); }
  HRESULT CallCancel() { return Cancel(); }

  static std::span<const win::DispatchMember<IScriptEvaluator2>> DispatchMembers() {
    using E = IScriptEvaluator2;
    static const win::DispatchMember<E> members[] = {
        win::Method<&E::CallGetSymbol>(1, "GetSymbol"),
        win::Method<&E::CallReleaseSymbols>(2, "ReleaseSymbols"),
        win::Method<&E::CallDetect>(3, "Detect"),
        win::Method<&E::CallApply>(4, "Apply"),
        win::Method<&E::CallStore>(5, "Store"),
        win::Method<&E::CallValidate>(6, "Validate"),
        win::Method<&E::CallCheckSyntax>(7, "CheckSyntax"),
        win::Method<&E::CallDumpSymbols>(8, "DumpSymbols"),
        win::Method<&E::CallCancel>(9, "Cancel"),
        win::Method<&E::GetOptions>(10, "GetOptions"),
        win::Method<&E::GetBreakPoints>(11, "GetBreakPoints"),
        win::PropertyGet<&E::get_IsDebugging>(12, "IsDebugging"),
        win::PropertyPut<&E::put_IsDebugging>(12, "IsDebugging"),
        win::Method<&E::FullCompile>(13, "FullCompile"),
        win::PropertyGet<&E::get_IsFullCompiled>(14, "IsFullCompiled"),
    };
    return members;
  }
};

// The dispatch-only event interface of the script object; dispatch ids are the executor events.
struct IScriptEvents : win::IDispatch {
  static constexpr win::IID kIid = win::MakeGuid("C25D2D9B-07BD-439B-9090-826F2CA60686");
};

}  // namespace kyvscript

#endif  // SCRIPT_SERVER_SCRIPT_INTERFACES_H_
