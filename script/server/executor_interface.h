// The executor interface of the script server: every request a running script makes of its
// host, in the order (and with the dispatch ids) of the script object's events. The script object
// implements it by raising its events; a host may install its own executor instead.
#ifndef SCRIPT_SERVER_EXECUTOR_INTERFACE_H_
#define SCRIPT_SERVER_EXECUTOR_INTERFACE_H_

#include "script/server/script_interfaces.h"

namespace kyvscript {

struct IExecutor : win::IDispatch {
  static constexpr win::IID kIid = kExecutorIid;
  virtual HRESULT StoreKey(BSTR bstrKeyPath) = 0;
  virtual HRESULT Detect(BSTR bstrFileName, BSTR bstrKeyPath) = 0;
  virtual HRESULT Option(BSTR bstrOption, BSTR bstrStoreFunction, BSTR bstrApplyFunction, BSTR bstrValidateFunction) = 0;
  virtual HRESULT StoreValue(BSTR bstrKeyPath, BSTR bstrValueName) = 0;
  virtual HRESULT StoreMappedValue(BSTR bstrKeyPath, BSTR bstrValuePath, BSTR bstrDelimiter) = 0;
  virtual HRESULT StoreDirectory(BSTR bstrFolderPath) = 0;
  virtual HRESULT StoreFile(BSTR bstrFileName) = 0;
  virtual HRESULT StoreSubKeys(BSTR bstrSubKeysPath) = 0;
  virtual HRESULT RetrieveValue(BSTR bstrKeyPath, BSTR bstrValueName, LONG nFlags, BSTR* pbstrReturnedValue) = 0;
  virtual HRESULT ApplyKey(BSTR bstrOldKeyPath, BSTR bstrNewKeyPath) = 0;
  virtual HRESULT ApplyValue(BSTR bstrKeyPath, BSTR bstrValueName, BSTR bstrNewKeyPath, BSTR bstrNewValueName) = 0;
  virtual HRESULT ApplyMappedValue(BSTR bstrKeyPath, BSTR bstrValueName, BSTR bstrNewKeyPath, BSTR bstrNewValueName, LONG nShortPathFlag, BSTR bstrDelimiters) = 0;
  virtual HRESULT ApplySubKeys(BSTR bstrKeyPath, BSTR bstrNewKeyPath) = 0;
  virtual HRESULT ApplyFile(BSTR bstrFileName, BSTR bstrNewFileName, LONG nFlags) = 0;
  virtual HRESULT ApplyDirectory(BSTR bstrFolderPath, BSTR bstrNewFolderPath, LONG nFlags) = 0;
  virtual HRESULT MapPath(BSTR bstrOldPath, BSTR bstrNewPath) = 0;
  virtual HRESULT GetMappedPath(BSTR bstrOldPath, BSTR bstrDelimiters, BSTR* pbstrReturnedValue) = 0;
  virtual HRESULT Languages(BSTR bstrLanguages) = 0;
  virtual HRESULT Language(BSTR* pbstrReturnedValue) = 0;
  virtual HRESULT Message(BSTR bstrMessage) = 0;
  virtual HRESULT SetKey(BSTR bstrKeyPath) = 0;
  virtual HRESULT SetValue(BSTR bstrKeyPath, BSTR bstrValueName, BSTR bstrValue, LONG nRegistryValueType) = 0;
  virtual HRESULT KeyExists(BSTR bstrKeyPath, LONG nFlags) = 0;
  virtual HRESULT ValueExists(BSTR bstrKeyPath, BSTR bstrValueName, LONG nFlags) = 0;
  virtual HRESULT FileExists(BSTR bstrFileName, LONG nFlags) = 0;
  virtual HRESULT DirectoryExists(BSTR bstrFolderPath, LONG nFlags) = 0;
  virtual HRESULT GetPlatform(LONG nFlags, LONG* pnOSPlatform) = 0;
  virtual HRESULT BeginEnum(ISymbol* pSymbol, BSTR bstrPath, LONG nFlags) = 0;
  virtual HRESULT EnumKey(ISymbol* pSymbol) = 0;
  virtual HRESULT EnumValue(ISymbol* pSymbol) = 0;
  virtual HRESULT EnumFiles(ISymbol* pSymbol) = 0;
  virtual HRESULT EnumDirectories(ISymbol* pSymbol) = 0;
  virtual HRESULT Execute(BSTR bstrPath, BSTR bstrParameters, LONG nFlags) = 0;
  virtual HRESULT DeleteKey(BSTR bstrKeyPath) = 0;
  virtual HRESULT DeleteValue(BSTR bstrKeyPath, BSTR bstrValueName) = 0;
  virtual HRESULT DocExt(BSTR bstrApplication, BSTR bstrExtension) = 0;
  virtual HRESULT Register(BSTR bstrPath) = 0;
  virtual HRESULT Print(BSTR bstrMessage, LONG nLogLevel) = 0;
  virtual HRESULT PrintException(BSTR bstrMessage, LONG nLogLevel) = 0;
  virtual HRESULT HandleSyntaxError(LONG nErrorCode, LONG nLineNumber, BSTR bstrScriptPath) = 0;
  virtual HRESULT HandleRunTimeError(LONG nErrorCode, BSTR bstrInformation) = 0;
  virtual HRESULT ApplicationPath(BSTR* pbstrPath) = 0;
  virtual HRESULT NewApplicationPath(BSTR* pbstrPath) = 0;
  virtual HRESULT SystemPath(BSTR* pbstrPath) = 0;
  virtual HRESULT NewSystemPath(BSTR* pbstrPath) = 0;
  virtual HRESULT WindowsPath(BSTR* pbstrPath) = 0;
  virtual HRESULT NewWindowsPath(BSTR* pbstrPath) = 0;
  virtual HRESULT ApplyMappedKey(BSTR bstrOldKeyPath, BSTR bstrNewKeyPath, LONG nShortPathFlag, BSTR bstrDelimiters) = 0;
  virtual HRESULT ApplyMappedSubKeys(BSTR bstrKeyPath, BSTR bstrNewKeyPath, LONG nShortPathFlag, BSTR bstrDelimiters) = 0;
  virtual HRESULT StoreMappedKey(BSTR bstrKeyPath, BSTR bstrDelimiters) = 0;
  virtual HRESULT StoreMappedSubKeys(BSTR bstrSubKeysPath, BSTR bstrDelimiters) = 0;
  virtual HRESULT SendDebugInfo(BSTR bstrFile, LONG nLine, LONG dwFlags) = 0;

  static std::span<const win::DispatchMember<IExecutor>> DispatchMembers() {
    static const win::DispatchMember<IExecutor> members[] = {
        win::Method<&IExecutor::StoreKey>(1, "StoreKey"),
        win::Method<&IExecutor::Detect>(2, "Detect"),
        win::Method<&IExecutor::Option>(3, "Option"),
        win::Method<&IExecutor::StoreValue>(4, "StoreValue"),
        win::Method<&IExecutor::StoreMappedValue>(5, "StoreMappedValue"),
        win::Method<&IExecutor::StoreDirectory>(6, "StoreDirectory"),
        win::Method<&IExecutor::StoreFile>(7, "StoreFile"),
        win::Method<&IExecutor::StoreSubKeys>(8, "StoreSubKeys"),
        win::Method<&IExecutor::RetrieveValue>(9, "RetrieveValue"),
        win::Method<&IExecutor::ApplyKey>(10, "ApplyKey"),
        win::Method<&IExecutor::ApplyValue>(11, "ApplyValue"),
        win::Method<&IExecutor::ApplyMappedValue>(12, "ApplyMappedValue"),
        win::Method<&IExecutor::ApplySubKeys>(13, "ApplySubKeys"),
        win::Method<&IExecutor::ApplyFile>(14, "ApplyFile"),
        win::Method<&IExecutor::ApplyDirectory>(15, "ApplyDirectory"),
        win::Method<&IExecutor::MapPath>(16, "MapPath"),
        win::Method<&IExecutor::GetMappedPath>(17, "GetMappedPath"),
        win::Method<&IExecutor::Languages>(18, "Languages"),
        win::Method<&IExecutor::Language>(19, "Language"),
        win::Method<&IExecutor::Message>(20, "Message"),
        win::Method<&IExecutor::SetKey>(21, "SetKey"),
        win::Method<&IExecutor::SetValue>(22, "SetValue"),
        win::Method<&IExecutor::KeyExists>(23, "KeyExists"),
        win::Method<&IExecutor::ValueExists>(24, "ValueExists"),
        win::Method<&IExecutor::FileExists>(25, "FileExists"),
        win::Method<&IExecutor::DirectoryExists>(26, "DirectoryExists"),
        win::Method<&IExecutor::GetPlatform>(27, "GetPlatform"),
        win::Method<&IExecutor::BeginEnum>(28, "BeginEnum"),
        win::Method<&IExecutor::EnumKey>(29, "EnumKey"),
        win::Method<&IExecutor::EnumValue>(30, "EnumValue"),
        win::Method<&IExecutor::EnumFiles>(31, "EnumFiles"),
        win::Method<&IExecutor::EnumDirectories>(32, "EnumDirectories"),
        win::Method<&IExecutor::Execute>(33, "Execute"),
        win::Method<&IExecutor::DeleteKey>(34, "DeleteKey"),
        win::Method<&IExecutor::DeleteValue>(35, "DeleteValue"),
        win::Method<&IExecutor::DocExt>(36, "DocExt"),
        win::Method<&IExecutor::Register>(37, "Register"),
        win::Method<&IExecutor::Print>(38, "Print"),
        win::Method<&IExecutor::PrintException>(39, "PrintException"),
        win::Method<&IExecutor::HandleSyntaxError>(40, "HandleSyntaxError"),
        win::Method<&IExecutor::HandleRunTimeError>(41, "HandleRunTimeError"),
        win::Method<&IExecutor::ApplicationPath>(42, "ApplicationPath"),
        win::Method<&IExecutor::NewApplicationPath>(43, "NewApplicationPath"),
        win::Method<&IExecutor::SystemPath>(44, "SystemPath"),
        win::Method<&IExecutor::NewSystemPath>(45, "NewSystemPath"),
        win::Method<&IExecutor::WindowsPath>(46, "WindowsPath"),
        win::Method<&IExecutor::NewWindowsPath>(47, "NewWindowsPath"),
        win::Method<&IExecutor::ApplyMappedKey>(48, "ApplyMappedKey"),
        win::Method<&IExecutor::ApplyMappedSubKeys>(49, "ApplyMappedSubKeys"),
        win::Method<&IExecutor::StoreMappedKey>(50, "StoreMappedKey"),
        win::Method<&IExecutor::StoreMappedSubKeys>(51, "StoreMappedSubKeys"),
        win::Method<&IExecutor::SendDebugInfo>(52, "SendDebugInfo"),
    };
    return members;
  }
};

}  // namespace kyvscript

#endif  // SCRIPT_SERVER_EXECUTOR_INTERFACE_H_
