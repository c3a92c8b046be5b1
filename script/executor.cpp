#include "script/executor.h"

namespace script {

const char* GetExecutorEventName(ExecutorEvent event) {
  static constexpr const char* kNames[kExecutorEventCount] = {
      "StoreKey",
      "Detect",
      "Option",
      "StoreValue",
      "StoreMappedValue",
      "StoreDirectory",
      "StoreFile",
      "StoreSubKeys",
      "RetrieveValue",
      "ApplyKey",
      "ApplyValue",
      "ApplyMappedValue",
      "ApplySubKeys",
      "ApplyFile",
      "ApplyDirectory",
      "MapPath",
      "GetMappedPath",
      "Languages",
      "Language",
      "Message",
      "SetKey",
      "SetValue",
      "KeyExists",
      "ValueExists",
      "FileExists",
      "DirectoryExists",
      "GetPlatform",
      "BeginEnum",
      "EnumKey",
      "EnumValue",
      "EnumFiles",
      "EnumDirectories",
      "Execute",
      "DeleteKey",
      "DeleteValue",
      "DocExt",
      "Register",
      "Print",
      "PrintException",
      "HandleSyntaxError",
      "HandleRunTimeError",
      "ApplicationPath",
      "NewApplicationPath",
      "SystemPath",
      "NewSystemPath",
      "WindowsPath",
      "NewWindowsPath",
      "ApplyMappedKey",
      "ApplyMappedSubKeys",
      "StoreMappedKey",
      "StoreMappedSubKeys",
      "SendDebugInfo",
  };
  const int32_t id = static_cast<int32_t>(event);
  return id >= 1 && id <= kExecutorEventCount ? kNames[id - 1] : "";
}

}  // namespace script
