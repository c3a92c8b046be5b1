// An executor a host installs with IScript::SetExecutor in tests: it records every request with
// its arguments (texts as they came, numbers in decimal, symbols as "<symbol>" or "<none>") and
// answers from its tables: the result of each method (S_OK unless set) and the text or number
// it hands back (the method's name and 7 unless set).
#ifndef SCRIPT_TESTING_RECORDING_EXECUTOR_H_
#define SCRIPT_TESTING_RECORDING_EXECUTOR_H_

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/com/bstr.h"
#include "platform/com/com_object.h"
#include "script/server/executor_interface.h"

namespace kyvscript {

class RecordingExecutor : public win::ComObjectRoot, public win::DispatchImpl<IExecutor> {
 public:
  struct Call {
    std::string method;
    std::vector<std::string> arguments;
    bool operator==(const Call&) const = default;
  };

  static const win::InterfaceEntry* InterfaceMap() {
    static const win::InterfaceEntry map[] = {
        win::InterfaceEntryOf<RecordingExecutor, IExecutor>(),
        win::InterfaceEntryOf<RecordingExecutor, win::IDispatch, IExecutor>(),
        {}};
    return map;
  }

  // A new executor with one reference held by `executor`; the object itself for its tables.
  static RecordingExecutor* Create(win::ComPtr<win::IUnknown>& executor) {
    win::ComObject<RecordingExecutor>* object = nullptr;
    win::ComObject<RecordingExecutor>::CreateInstance(&object);
    executor = win::ComPtr<win::IUnknown>(static_cast<IExecutor*>(object));
    return object;
  }

  std::vector<std::string> Methods() const {
    std::vector<std::string> names;
    for (const Call& call : calls)
      names.push_back(call.method);
    return names;
  }

  std::vector<Call> calls;
  std::map<std::string, HRESULT> results;
  std::map<std::string, std::string> texts;
  std::map<std::string, LONG> numbers;

  HRESULT StoreKey(BSTR bstrKeyPath) override {
    Record("StoreKey", {Text(bstrKeyPath)});
    return Result("StoreKey");
  }

  HRESULT Detect(BSTR bstrFileName, BSTR bstrKeyPath) override {
    Record("Detect", {Text(bstrFileName), Text(bstrKeyPath)});
    return Result("Detect");
  }

  HRESULT Option(BSTR bstrOption,
                 BSTR bstrStoreFunction,
                 BSTR bstrApplyFunction,
                 BSTR bstrValidateFunction) override {
    Record("Option", {Text(bstrOption), Text(bstrStoreFunction), Text(bstrApplyFunction),
                      Text(bstrValidateFunction)});
    return Result("Option");
  }

  HRESULT StoreValue(BSTR bstrKeyPath, BSTR bstrValueName) override {
    Record("StoreValue", {Text(bstrKeyPath), Text(bstrValueName)});
    return Result("StoreValue");
  }

  HRESULT StoreMappedValue(BSTR bstrKeyPath, BSTR bstrValuePath, BSTR bstrDelimiter) override {
    Record("StoreMappedValue", {Text(bstrKeyPath), Text(bstrValuePath), Text(bstrDelimiter)});
    return Result("StoreMappedValue");
  }

  HRESULT StoreDirectory(BSTR bstrFolderPath) override {
    Record("StoreDirectory", {Text(bstrFolderPath)});
    return Result("StoreDirectory");
  }

  HRESULT StoreFile(BSTR bstrFileName) override {
    Record("StoreFile", {Text(bstrFileName)});
    return Result("StoreFile");
  }

  HRESULT StoreSubKeys(BSTR bstrSubKeysPath) override {
    Record("StoreSubKeys", {Text(bstrSubKeysPath)});
    return Result("StoreSubKeys");
  }

  HRESULT RetrieveValue(BSTR bstrKeyPath,
                        BSTR bstrValueName,
                        LONG nFlags,
                        BSTR* pbstrReturnedValue) override {
    Record("RetrieveValue", {Text(bstrKeyPath), Text(bstrValueName), std::to_string(nFlags)});
    AnswerText("RetrieveValue", pbstrReturnedValue);
    return Result("RetrieveValue");
  }

  HRESULT ApplyKey(BSTR bstrOldKeyPath, BSTR bstrNewKeyPath) override {
    Record("ApplyKey", {Text(bstrOldKeyPath), Text(bstrNewKeyPath)});
    return Result("ApplyKey");
  }

  HRESULT ApplyValue(BSTR bstrKeyPath,
                     BSTR bstrValueName,
                     BSTR bstrNewKeyPath,
                     BSTR bstrNewValueName) override {
    Record("ApplyValue",
           {Text(bstrKeyPath), Text(bstrValueName), Text(bstrNewKeyPath), Text(bstrNewValueName)});
    return Result("ApplyValue");
  }

  HRESULT ApplyMappedValue(BSTR bstrKeyPath,
                           BSTR bstrValueName,
                           BSTR bstrNewKeyPath,
                           BSTR bstrNewValueName,
                           LONG nShortPathFlag,
                           BSTR bstrDelimiters) override {
    Record("ApplyMappedValue",
           {Text(bstrKeyPath), Text(bstrValueName), Text(bstrNewKeyPath), Text(bstrNewValueName),
            std::to_string(nShortPathFlag), Text(bstrDelimiters)});
    return Result("ApplyMappedValue");
  }

  HRESULT ApplySubKeys(BSTR bstrKeyPath, BSTR bstrNewKeyPath) override {
    Record("ApplySubKeys", {Text(bstrKeyPath), Text(bstrNewKeyPath)});
    return Result("ApplySubKeys");
  }

  HRESULT ApplyFile(BSTR bstrFileName, BSTR bstrNewFileName, LONG nFlags) override {
    Record("ApplyFile", {Text(bstrFileName), Text(bstrNewFileName), std::to_string(nFlags)});
    return Result("ApplyFile");
  }

  HRESULT ApplyDirectory(BSTR bstrFolderPath, BSTR bstrNewFolderPath, LONG nFlags) override {
    Record("ApplyDirectory",
           {Text(bstrFolderPath), Text(bstrNewFolderPath), std::to_string(nFlags)});
    return Result("ApplyDirectory");
  }

  HRESULT MapPath(BSTR bstrOldPath, BSTR bstrNewPath) override {
    Record("MapPath", {Text(bstrOldPath), Text(bstrNewPath)});
    return Result("MapPath");
  }

  HRESULT GetMappedPath(BSTR bstrOldPath, BSTR bstrDelimiters, BSTR* pbstrReturnedValue) override {
    Record("GetMappedPath", {Text(bstrOldPath), Text(bstrDelimiters)});
    AnswerText("GetMappedPath", pbstrReturnedValue);
    return Result("GetMappedPath");
  }

  HRESULT Languages(BSTR bstrLanguages) override {
    Record("Languages", {Text(bstrLanguages)});
    return Result("Languages");
  }

  HRESULT Language(BSTR* pbstrReturnedValue) override {
    Record("Language", {});
    AnswerText("Language", pbstrReturnedValue);
    return Result("Language");
  }

  HRESULT Message(BSTR bstrMessage) override {
    Record("Message", {Text(bstrMessage)});
    return Result("Message");
  }

  HRESULT SetKey(BSTR bstrKeyPath) override {
    Record("SetKey", {Text(bstrKeyPath)});
    return Result("SetKey");
  }

  HRESULT SetValue(BSTR bstrKeyPath,
                   BSTR bstrValueName,
                   BSTR bstrValue,
                   LONG nRegistryValueType) override {
    Record("SetValue", {Text(bstrKeyPath), Text(bstrValueName), Text(bstrValue),
                        std::to_string(nRegistryValueType)});
    return Result("SetValue");
  }

  HRESULT KeyExists(BSTR bstrKeyPath, LONG nFlags) override {
    Record("KeyExists", {Text(bstrKeyPath), std::to_string(nFlags)});
    return Result("KeyExists");
  }

  HRESULT ValueExists(BSTR bstrKeyPath, BSTR bstrValueName, LONG nFlags) override {
    Record("ValueExists", {Text(bstrKeyPath), Text(bstrValueName), std::to_string(nFlags)});
    return Result("ValueExists");
  }

  HRESULT FileExists(BSTR bstrFileName, LONG nFlags) override {
    Record("FileExists", {Text(bstrFileName), std::to_string(nFlags)});
    return Result("FileExists");
  }

  HRESULT DirectoryExists(BSTR bstrFolderPath, LONG nFlags) override {
    Record("DirectoryExists", {Text(bstrFolderPath), std::to_string(nFlags)});
    return Result("DirectoryExists");
  }

  HRESULT GetPlatform(LONG nFlags, LONG* pnOSPlatform) override {
    Record("GetPlatform", {std::to_string(nFlags)});
    AnswerNumber("GetPlatform", pnOSPlatform);
    return Result("GetPlatform");
  }

  HRESULT BeginEnum(ISymbol* pSymbol, BSTR bstrPath, LONG nFlags) override {
    Record("BeginEnum", {Symbol(pSymbol), Text(bstrPath), std::to_string(nFlags)});
    return Result("BeginEnum");
  }

  HRESULT EnumKey(ISymbol* pSymbol) override {
    Record("EnumKey", {Symbol(pSymbol)});
    return Result("EnumKey");
  }

  HRESULT EnumValue(ISymbol* pSymbol) override {
    Record("EnumValue", {Symbol(pSymbol)});
    return Result("EnumValue");
  }

  HRESULT EnumFiles(ISymbol* pSymbol) override {
    Record("EnumFiles", {Symbol(pSymbol)});
    return Result("EnumFiles");
  }

  HRESULT EnumDirectories(ISymbol* pSymbol) override {
    Record("EnumDirectories", {Symbol(pSymbol)});
    return Result("EnumDirectories");
  }

  HRESULT Execute(BSTR bstrPath, BSTR bstrParameters, LONG nFlags) override {
    Record("Execute", {Text(bstrPath), Text(bstrParameters), std::to_string(nFlags)});
    return Result("Execute");
  }

  HRESULT DeleteKey(BSTR bstrKeyPath) override {
    Record("DeleteKey", {Text(bstrKeyPath)});
    return Result("DeleteKey");
  }

  HRESULT DeleteValue(BSTR bstrKeyPath, BSTR bstrValueName) override {
    Record("DeleteValue", {Text(bstrKeyPath), Text(bstrValueName)});
    return Result("DeleteValue");
  }

  HRESULT DocExt(BSTR bstrApplication, BSTR bstrExtension) override {
    Record("DocExt", {Text(bstrApplication), Text(bstrExtension)});
    return Result("DocExt");
  }

  HRESULT Register(BSTR bstrPath) override {
    Record("Register", {Text(bstrPath)});
    return Result("Register");
  }

  HRESULT Print(BSTR bstrMessage, LONG nLogLevel) override {
    Record("Print", {Text(bstrMessage), std::to_string(nLogLevel)});
    return Result("Print");
  }

  HRESULT PrintException(BSTR bstrMessage, LONG nLogLevel) override {
    Record("PrintException", {Text(bstrMessage), std::to_string(nLogLevel)});
    return Result("PrintException");
  }

  HRESULT HandleSyntaxError(LONG nErrorCode, LONG nLineNumber, BSTR bstrScriptPath) override {
    Record("HandleSyntaxError",
           {std::to_string(nErrorCode), std::to_string(nLineNumber), Text(bstrScriptPath)});
    return Result("HandleSyntaxError");
  }

  HRESULT HandleRunTimeError(LONG nErrorCode, BSTR bstrInformation) override {
    Record("HandleRunTimeError", {std::to_string(nErrorCode), Text(bstrInformation)});
    return Result("HandleRunTimeError");
  }

  HRESULT ApplicationPath(BSTR* pbstrPath) override {
    return PathQuery("ApplicationPath", pbstrPath);
  }

  HRESULT NewApplicationPath(BSTR* pbstrPath) override {
    return PathQuery("NewApplicationPath", pbstrPath);
  }

  HRESULT SystemPath(BSTR* pbstrPath) override { return PathQuery("SystemPath", pbstrPath); }

  HRESULT NewSystemPath(BSTR* pbstrPath) override { return PathQuery("NewSystemPath", pbstrPath); }

  HRESULT WindowsPath(BSTR* pbstrPath) override { return PathQuery("WindowsPath", pbstrPath); }

  HRESULT NewWindowsPath(BSTR* pbstrPath) override {
    return PathQuery("NewWindowsPath", pbstrPath);
  }

  HRESULT ApplyMappedKey(BSTR bstrOldKeyPath,
                         BSTR bstrNewKeyPath,
                         LONG nShortPathFlag,
                         BSTR bstrDelimiters) override {
    Record("ApplyMappedKey", {Text(bstrOldKeyPath), Text(bstrNewKeyPath),
                              std::to_string(nShortPathFlag), Text(bstrDelimiters)});
    return Result("ApplyMappedKey");
  }

  HRESULT ApplyMappedSubKeys(BSTR bstrKeyPath,
                             BSTR bstrNewKeyPath,
                             LONG nShortPathFlag,
                             BSTR bstrDelimiters) override {
    Record("ApplyMappedSubKeys", {Text(bstrKeyPath), Text(bstrNewKeyPath),
                                  std::to_string(nShortPathFlag), Text(bstrDelimiters)});
    return Result("ApplyMappedSubKeys");
  }

  HRESULT StoreMappedKey(BSTR bstrKeyPath, BSTR bstrDelimiters) override {
    Record("StoreMappedKey", {Text(bstrKeyPath), Text(bstrDelimiters)});
    return Result("StoreMappedKey");
  }

  HRESULT StoreMappedSubKeys(BSTR bstrSubKeysPath, BSTR bstrDelimiters) override {
    Record("StoreMappedSubKeys", {Text(bstrSubKeysPath), Text(bstrDelimiters)});
    return Result("StoreMappedSubKeys");
  }

  HRESULT SendDebugInfo(BSTR bstrFile, LONG nLine, LONG dwFlags) override {
    Record("SendDebugInfo", {Text(bstrFile), std::to_string(nLine), std::to_string(dwFlags)});
    return Result("SendDebugInfo");
  }

 private:
  static std::string Text(BSTR text) { return win::BstrToAnsi(text).value_or("<not ANSI>"); }
  static std::string Symbol(ISymbol* symbol) { return symbol ? "<symbol>" : "<none>"; }

  void Record(const char* method, std::vector<std::string> arguments) {
    calls.push_back({method, std::move(arguments)});
  }
  HRESULT Result(const char* method) const {
    auto found = results.find(method);
    return found == results.end() ? win::S_OK : found->second;
  }
  // A query without arguments that answers a path.
  HRESULT PathQuery(const char* method, BSTR* path) {
    Record(method, {});
    AnswerText(method, path);
    return Result(method);
  }

  void AnswerText(const char* method, BSTR* text) const {
    if (!text)
      return;
    auto found = texts.find(method);
    *text = win::AnsiToBstr(found == texts.end() ? std::string(method) : found->second);
  }
  void AnswerNumber(const char* method, LONG* number) const {
    if (!number)
      return;
    auto found = numbers.find(method);
    *number = found == numbers.end() ? 7 : found->second;
  }
};

}  // namespace kyvscript

#endif  // SCRIPT_TESTING_RECORDING_EXECUTOR_H_
