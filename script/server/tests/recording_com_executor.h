// An executor object a host installs: records the name of each request and answers success.
#ifndef SCRIPT_SERVER_TESTS_RECORDING_COM_EXECUTOR_H_
#define SCRIPT_SERVER_TESTS_RECORDING_COM_EXECUTOR_H_

#include <string>
#include <vector>

#include "platform/com/bstr.h"
#include "platform/com/com_object.h"
#include "script/server/executor_interface.h"

namespace kyvscript {

class RecordingComExecutor : public win::ComObjectRoot, public win::DispatchImpl<IExecutor> {
 public:
  static const win::InterfaceEntry* InterfaceMap() {
    static const win::InterfaceEntry map[] = {
        win::InterfaceEntryOf<RecordingComExecutor, IExecutor>(),
        win::InterfaceEntryOf<RecordingComExecutor, win::IDispatch, IExecutor>(),
        {}};
    return map;
  }
  static constexpr HRESULT S_OK = win::S_OK;

  std::vector<std::string> calls;

  HRESULT StoreKey(BSTR) override {
    calls.push_back("StoreKey");
    return S_OK;
  }
  HRESULT Detect(BSTR, BSTR) override {
    calls.push_back("Detect");
    return S_OK;
  }
  HRESULT Option(BSTR, BSTR, BSTR, BSTR) override {
    calls.push_back("Option");
    return S_OK;
  }
  HRESULT StoreValue(BSTR, BSTR) override {
    calls.push_back("StoreValue");
    return S_OK;
  }
  HRESULT StoreMappedValue(BSTR, BSTR, BSTR) override {
    calls.push_back("StoreMappedValue");
    return S_OK;
  }
  HRESULT StoreDirectory(BSTR) override {
    calls.push_back("StoreDirectory");
    return S_OK;
  }
  HRESULT StoreFile(BSTR) override {
    calls.push_back("StoreFile");
    return S_OK;
  }
  HRESULT StoreSubKeys(BSTR) override {
    calls.push_back("StoreSubKeys");
    return S_OK;
  }
  HRESULT RetrieveValue(BSTR, BSTR, LONG, BSTR* pbstrReturnedValue) override {
    calls.push_back("RetrieveValue");
    *pbstrReturnedValue = win::AnsiToBstr("RetrieveValue");
    return S_OK;
  }
  HRESULT ApplyKey(BSTR, BSTR) override {
    calls.push_back("ApplyKey");
    return S_OK;
  }
  HRESULT ApplyValue(BSTR, BSTR, BSTR, BSTR) override {
    calls.push_back("ApplyValue");
    return S_OK;
  }
  HRESULT ApplyMappedValue(BSTR, BSTR, BSTR, BSTR, LONG, BSTR) override {
    calls.push_back("ApplyMappedValue");
    return S_OK;
  }
  HRESULT ApplySubKeys(BSTR, BSTR) override {
    calls.push_back("ApplySubKeys");
    return S_OK;
  }
  HRESULT ApplyFile(BSTR, BSTR, LONG) override {
    calls.push_back("ApplyFile");
    return S_OK;
  }
  HRESULT ApplyDirectory(BSTR, BSTR, LONG) override {
    calls.push_back("ApplyDirectory");
    return S_OK;
  }
  HRESULT MapPath(BSTR, BSTR) override {
    calls.push_back("MapPath");
    return S_OK;
  }
  HRESULT GetMappedPath(BSTR, BSTR, BSTR* pbstrReturnedValue) override {
    calls.push_back("GetMappedPath");
    *pbstrReturnedValue = win::AnsiToBstr("GetMappedPath");
    return S_OK;
  }
  HRESULT Languages(BSTR) override {
    calls.push_back("Languages");
    return S_OK;
  }
  HRESULT Language(BSTR* pbstrReturnedValue) override {
    calls.push_back("Language");
    *pbstrReturnedValue = win::AnsiToBstr("Language");
    return S_OK;
  }
  HRESULT Message(BSTR) override {
    calls.push_back("Message");
    return S_OK;
  }
  HRESULT SetKey(BSTR) override {
    calls.push_back("SetKey");
    return S_OK;
  }
  HRESULT SetValue(BSTR, BSTR, BSTR, LONG) override {
    calls.push_back("SetValue");
    return S_OK;
  }
  HRESULT KeyExists(BSTR, LONG) override {
    calls.push_back("KeyExists");
    return S_OK;
  }
  HRESULT ValueExists(BSTR, BSTR, LONG) override {
    calls.push_back("ValueExists");
    return S_OK;
  }
  HRESULT FileExists(BSTR, LONG) override {
    calls.push_back("FileExists");
    return S_OK;
  }
  HRESULT DirectoryExists(BSTR, LONG) override {
    calls.push_back("DirectoryExists");
    return S_OK;
  }
  HRESULT GetPlatform(LONG, LONG* pnOSPlatform) override {
    calls.push_back("GetPlatform");
    *pnOSPlatform = 7;
    return S_OK;
  }
  HRESULT BeginEnum(ISymbol*, BSTR, LONG) override {
    calls.push_back("BeginEnum");
    return S_OK;
  }
  HRESULT EnumKey(ISymbol*) override {
    calls.push_back("EnumKey");
    return S_OK;
  }
  HRESULT EnumValue(ISymbol*) override {
    calls.push_back("EnumValue");
    return S_OK;
  }
  HRESULT EnumFiles(ISymbol*) override {
    calls.push_back("EnumFiles");
    return S_OK;
  }
  HRESULT EnumDirectories(ISymbol*) override {
    calls.push_back("EnumDirectories");
    return S_OK;
  }
  HRESULT Execute(BSTR, BSTR, LONG) override {
    calls.push_back("Execute");
    return S_OK;
  }
  HRESULT DeleteKey(BSTR) override {
    calls.push_back("DeleteKey");
    return S_OK;
  }
  HRESULT DeleteValue(BSTR, BSTR) override {
    calls.push_back("DeleteValue");
    return S_OK;
  }
  HRESULT DocExt(BSTR, BSTR) override {
    calls.push_back("DocExt");
    return S_OK;
  }
  HRESULT Register(BSTR) override {
    calls.push_back("Register");
    return S_OK;
  }
  HRESULT Print(BSTR, LONG) override {
    calls.push_back("Print");
    return S_OK;
  }
  HRESULT PrintException(BSTR, LONG) override {
    calls.push_back("PrintException");
    return S_OK;
  }
  HRESULT HandleSyntaxError(LONG, LONG, BSTR) override {
    calls.push_back("HandleSyntaxError");
    return S_OK;
  }
  HRESULT HandleRunTimeError(LONG, BSTR) override {
    calls.push_back("HandleRunTimeError");
    return S_OK;
  }
  HRESULT ApplicationPath(BSTR* pbstrPath) override {
    calls.push_back("ApplicationPath");
    *pbstrPath = win::AnsiToBstr("ApplicationPath");
    return S_OK;
  }
  HRESULT NewApplicationPath(BSTR* pbstrPath) override {
    calls.push_back("NewApplicationPath");
    *pbstrPath = win::AnsiToBstr("NewApplicationPath");
    return S_OK;
  }
  HRESULT SystemPath(BSTR* pbstrPath) override {
    calls.push_back("SystemPath");
    *pbstrPath = win::AnsiToBstr("SystemPath");
    return S_OK;
  }
  HRESULT NewSystemPath(BSTR* pbstrPath) override {
    calls.push_back("NewSystemPath");
    *pbstrPath = win::AnsiToBstr("NewSystemPath");
    return S_OK;
  }
  HRESULT WindowsPath(BSTR* pbstrPath) override {
    calls.push_back("WindowsPath");
    *pbstrPath = win::AnsiToBstr("WindowsPath");
    return S_OK;
  }
  HRESULT NewWindowsPath(BSTR* pbstrPath) override {
    calls.push_back("NewWindowsPath");
    *pbstrPath = win::AnsiToBstr("NewWindowsPath");
    return S_OK;
  }
  HRESULT ApplyMappedKey(BSTR, BSTR, LONG, BSTR) override {
    calls.push_back("ApplyMappedKey");
    return S_OK;
  }
  HRESULT ApplyMappedSubKeys(BSTR, BSTR, LONG, BSTR) override {
    calls.push_back("ApplyMappedSubKeys");
    return S_OK;
  }
  HRESULT StoreMappedKey(BSTR, BSTR) override {
    calls.push_back("StoreMappedKey");
    return S_OK;
  }
  HRESULT StoreMappedSubKeys(BSTR, BSTR) override {
    calls.push_back("StoreMappedSubKeys");
    return S_OK;
  }
  HRESULT SendDebugInfo(BSTR, LONG, LONG) override {
    calls.push_back("SendDebugInfo");
    return S_OK;
  }
};

}  // namespace kyvscript

#endif  // SCRIPT_SERVER_TESTS_RECORDING_COM_EXECUTOR_H_
