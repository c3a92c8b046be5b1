// The Script class of the KYVScript server: names a migration script, loads or compiles it, runs
// its functions for the host and raises the script's requests as events to the advised sinks.
#ifndef SCRIPT_SERVER_SCRIPT_OBJECT_H_
#define SCRIPT_SERVER_SCRIPT_OBJECT_H_

#include "platform/com/com_object.h"
#include "platform/com/connection_point.h"
#include "platform/com/error_info.h"
#include "platform/com/marshal.h"
#include "script/event_executor.h"
#include "script/script_core.h"
#include "script/server/script_interfaces.h"

namespace kyvscript {

class ScriptObject : public win::ComObjectRoot,
                     public win::DispatchImpl<IScript>,
                     public win::DispatchImpl<IScriptEvaluator2>,
                     public win::ISupportErrorInfo,
                     public win::ConnectionPointContainerImpl {
 public:
  static const win::InterfaceEntry* InterfaceMap();

  ScriptObject();
  HRESULT FinalConstruct();

  // IScript.
  HRESULT GetScriptName(BSTR* szScriptName) override;
  HRESULT SetScriptName(BSTR strScriptName) override;
  HRESULT GetExecutor(IUnknown** ppUnknown) override;
  HRESULT SetExecutor(IUnknown* pUnknown) override;
  HRESULT UseCompiler(LONG nEnableFlag) override;
  HRESULT GetCompilerFolder(BSTR* ppbstrFolderPath) override;
  HRESULT SetCompilerFolder(BSTR bstrFolderPath) override;
  HRESULT GetScriptFolder(BSTR* ppbstrFolderPath) override;
  HRESULT SetScriptFolder(BSTR bstrFolderPath) override;
  HRESULT GetStatus(IUnknown** ppUnknown) override;
  HRESULT SetStatus(IUnknown* pUnknown) override;
  HRESULT GetCompiledName(BSTR* pbstrCompiledName) override;
  HRESULT SetCompiledName(BSTR bstrCompiledName) override;
  HRESULT GetRawScriptExtension(BSTR* pbstrExtensionName) override;
  HRESULT GetCompiledScriptExtension(BSTR* pbstrExtensionName) override;

  // IScriptEvaluator and IScriptEvaluator2.
  HRESULT GetSymbol(BSTR bstrSymbolName, LONG nGlobalFlag, ISymbol** ppSymbol) override;
  HRESULT ReleaseSymbols() override;
  HRESULT Detect() override;
  HRESULT Apply(BSTR bstrFunctionName) override;
  HRESULT Store(BSTR bstrFunctionName) override;
  HRESULT Validate(BSTR bstrFunctionName) override;
  HRESULT CheckSyntax() override;
  HRESULT DumpSymbols(BSTR bstrFilePath) override;
  HRESULT Cancel() override;
  HRESULT GetOptions() override;
  HRESULT GetBreakPoints() override;
  HRESULT get_IsDebugging(LONG* pVal) override;
  HRESULT put_IsDebugging(LONG newVal) override;
  HRESULT FullCompile() override;
  HRESULT get_IsFullCompiled(LONG* pVal) override;

  // ISupportErrorInfo.
  HRESULT InterfaceSupportsErrorInfo(win::REFIID iid) override;

 private:
  // Raises each request as the same-named event to every sink; the last answer wins.
  class EventFiring : public script::EventExecutor {
   public:
    explicit EventFiring(win::ConnectionPoint& events) : events_(events) {}

   protected:
    script::EventAnswer Raise(script::ExecutorEvent event,
                              const script::EventArguments& arguments) override;

   private:
    win::ConnectionPoint& events_;
  };

  win::ConnectionPoint events_{this, IScriptEvents::kIid};
  EventFiring firing_{events_};
  script::ScriptCore core_{firing_};
  win::ComPtr<IUnknown> status_;
  win::ComPtr<IUnknown> marshaler_;
};

}  // namespace kyvscript

#endif  // SCRIPT_SERVER_SCRIPT_OBJECT_H_
