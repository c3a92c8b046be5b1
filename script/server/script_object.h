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
#include "script/server/executor_interface.h"

namespace kyvscript {

class ScriptObject : public win::ComObjectRoot,
                     public win::DispatchImpl<IScript>,
                     public win::DispatchImpl<IScriptEvaluator2>,
                     public win::DispatchImpl<IExecutor>,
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

  // IExecutor: each request raises the same-named event.
  HRESULT StoreKey(BSTR bstrKeyPath) override;
  HRESULT Detect(BSTR bstrFileName, BSTR bstrKeyPath) override;
  HRESULT Option(BSTR bstrOption,
                 BSTR bstrStoreFunction,
                 BSTR bstrApplyFunction,
                 BSTR bstrValidateFunction) override;
  HRESULT StoreValue(BSTR bstrKeyPath, BSTR bstrValueName) override;
  HRESULT StoreMappedValue(BSTR bstrKeyPath, BSTR bstrValuePath, BSTR bstrDelimiter) override;
  HRESULT StoreDirectory(BSTR bstrFolderPath) override;
  HRESULT StoreFile(BSTR bstrFileName) override;
  HRESULT StoreSubKeys(BSTR bstrSubKeysPath) override;
  HRESULT RetrieveValue(BSTR bstrKeyPath,
                        BSTR bstrValueName,
                        LONG nFlags,
                        BSTR* pbstrReturnedValue) override;
  HRESULT ApplyKey(BSTR bstrOldKeyPath, BSTR bstrNewKeyPath) override;
  HRESULT ApplyValue(BSTR bstrKeyPath,
                     BSTR bstrValueName,
                     BSTR bstrNewKeyPath,
                     BSTR bstrNewValueName) override;
  HRESULT ApplyMappedValue(BSTR bstrKeyPath,
                           BSTR bstrValueName,
                           BSTR bstrNewKeyPath,
                           BSTR bstrNewValueName,
                           LONG nShortPathFlag,
                           BSTR bstrDelimiters) override;
  HRESULT ApplySubKeys(BSTR bstrKeyPath, BSTR bstrNewKeyPath) override;
  HRESULT ApplyFile(BSTR bstrFileName, BSTR bstrNewFileName, LONG nFlags) override;
  HRESULT ApplyDirectory(BSTR bstrFolderPath, BSTR bstrNewFolderPath, LONG nFlags) override;
  HRESULT MapPath(BSTR bstrOldPath, BSTR bstrNewPath) override;
  HRESULT GetMappedPath(BSTR bstrOldPath, BSTR bstrDelimiters, BSTR* pbstrReturnedValue) override;
  HRESULT Languages(BSTR bstrLanguages) override;
  HRESULT Language(BSTR* pbstrReturnedValue) override;
  HRESULT Message(BSTR bstrMessage) override;
  HRESULT SetKey(BSTR bstrKeyPath) override;
  HRESULT SetValue(BSTR bstrKeyPath,
                   BSTR bstrValueName,
                   BSTR bstrValue,
                   LONG nRegistryValueType) override;
  HRESULT KeyExists(BSTR bstrKeyPath, LONG nFlags) override;
  HRESULT ValueExists(BSTR bstrKeyPath, BSTR bstrValueName, LONG nFlags) override;
  HRESULT FileExists(BSTR bstrFileName, LONG nFlags) override;
  HRESULT DirectoryExists(BSTR bstrFolderPath, LONG nFlags) override;
  HRESULT GetPlatform(LONG nFlags, LONG* pnOSPlatform) override;
  HRESULT BeginEnum(ISymbol* pSymbol, BSTR bstrPath, LONG nFlags) override;
  HRESULT EnumKey(ISymbol* pSymbol) override;
  HRESULT EnumValue(ISymbol* pSymbol) override;
  HRESULT EnumFiles(ISymbol* pSymbol) override;
  HRESULT EnumDirectories(ISymbol* pSymbol) override;
  HRESULT Execute(BSTR bstrPath, BSTR bstrParameters, LONG nFlags) override;
  HRESULT DeleteKey(BSTR bstrKeyPath) override;
  HRESULT DeleteValue(BSTR bstrKeyPath, BSTR bstrValueName) override;
  HRESULT DocExt(BSTR bstrApplication, BSTR bstrExtension) override;
  HRESULT Register(BSTR bstrPath) override;
  HRESULT Print(BSTR bstrMessage, LONG nLogLevel) override;
  HRESULT PrintException(BSTR bstrMessage, LONG nLogLevel) override;
  HRESULT HandleSyntaxError(LONG nErrorCode, LONG nLineNumber, BSTR bstrScriptPath) override;
  HRESULT HandleRunTimeError(LONG nErrorCode, BSTR bstrInformation) override;
  HRESULT ApplicationPath(BSTR* pbstrPath) override;
  HRESULT NewApplicationPath(BSTR* pbstrPath) override;
  HRESULT SystemPath(BSTR* pbstrPath) override;
  HRESULT NewSystemPath(BSTR* pbstrPath) override;
  HRESULT WindowsPath(BSTR* pbstrPath) override;
  HRESULT NewWindowsPath(BSTR* pbstrPath) override;
  HRESULT ApplyMappedKey(BSTR bstrOldKeyPath,
                         BSTR bstrNewKeyPath,
                         LONG nShortPathFlag,
                         BSTR bstrDelimiters) override;
  HRESULT ApplyMappedSubKeys(BSTR bstrKeyPath,
                             BSTR bstrNewKeyPath,
                             LONG nShortPathFlag,
                             BSTR bstrDelimiters) override;
  HRESULT StoreMappedKey(BSTR bstrKeyPath, BSTR bstrDelimiters) override;
  HRESULT StoreMappedSubKeys(BSTR bstrSubKeysPath, BSTR bstrDelimiters) override;
  HRESULT SendDebugInfo(BSTR bstrFile, LONG nLine, LONG dwFlags) override;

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
  win::ComPtr<IUnknown> executor_;
  win::ComPtr<IUnknown> marshaler_;
};

}  // namespace kyvscript

#endif  // SCRIPT_SERVER_SCRIPT_OBJECT_H_
