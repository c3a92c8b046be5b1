#include "script/event_executor.h"

namespace script {

int32_t EventExecutor::StoreKey(const Text& key_path) {
  return RaiseNumber(ExecutorEvent::kStoreKey, {key_path});
}

int32_t EventExecutor::Detect(const Text& file_name, const Text& key_path) {
  return RaiseNumber(ExecutorEvent::kDetect, {file_name, key_path});
}

int32_t EventExecutor::Option(const Text& option,
                              const Text& store_function,
                              const Text& apply_function,
                              const Text& validate_function) {
  return RaiseNumber(ExecutorEvent::kOption,
                     {option, store_function, apply_function, validate_function});
}

int32_t EventExecutor::StoreValue(const Text& key_path, const Text& value_name) {
  return RaiseNumber(ExecutorEvent::kStoreValue, {key_path, value_name});
}

int32_t EventExecutor::StoreMappedValue(const Text& key_path,
                                        const Text& value_path,
                                        const Text& delimiter) {
  return RaiseNumber(ExecutorEvent::kStoreMappedValue, {key_path, value_path, delimiter});
}

int32_t EventExecutor::StoreDirectory(const Text& folder_path) {
  return RaiseNumber(ExecutorEvent::kStoreDirectory, {folder_path});
}

int32_t EventExecutor::StoreFile(const Text& file_name) {
  return RaiseNumber(ExecutorEvent::kStoreFile, {file_name});
}

int32_t EventExecutor::StoreSubKeys(const Text& sub_keys_path) {
  return RaiseNumber(ExecutorEvent::kStoreSubKeys, {sub_keys_path});
}

int32_t EventExecutor::RetrieveValue(const Text& key_path,
                                     const Text& value_name,
                                     int32_t flags,
                                     TextAnswer& value) {
  return RaiseText(ExecutorEvent::kRetrieveValue, {key_path, value_name, flags}, value);
}

int32_t EventExecutor::ApplyKey(const Text& old_key_path, const Text& new_key_path) {
  return RaiseNumber(ExecutorEvent::kApplyKey, {old_key_path, new_key_path});
}

int32_t EventExecutor::ApplyValue(const Text& key_path,
                                  const Text& value_name,
                                  const Text& new_key_path,
                                  const Text& new_value_name) {
  return RaiseNumber(ExecutorEvent::kApplyValue,
                     {key_path, value_name, new_key_path, new_value_name});
}

int32_t EventExecutor::ApplyMappedValue(const Text& key_path,
                                        const Text& value_name,
                                        const Text& new_key_path,
                                        const Text& new_value_name,
                                        int32_t short_path_flag,
                                        const Text& delimiters) {
  return RaiseNumber(
      ExecutorEvent::kApplyMappedValue,
      {key_path, value_name, new_key_path, new_value_name, short_path_flag, delimiters});
}

int32_t EventExecutor::ApplySubKeys(const Text& key_path, const Text& new_key_path) {
  return RaiseNumber(ExecutorEvent::kApplySubKeys, {key_path, new_key_path});
}

int32_t EventExecutor::ApplyFile(const Text& file_name, const Text& new_file_name, int32_t flags) {
  return RaiseNumber(ExecutorEvent::kApplyFile, {file_name, new_file_name, flags});
}

int32_t EventExecutor::ApplyDirectory(const Text& folder_path,
                                      const Text& new_folder_path,
                                      int32_t flags) {
  return RaiseNumber(ExecutorEvent::kApplyDirectory, {folder_path, new_folder_path, flags});
}

int32_t EventExecutor::MapPath(const Text& old_path, const Text& new_path) {
  return RaiseNumber(ExecutorEvent::kMapPath, {old_path, new_path});
}

int32_t EventExecutor::GetMappedPath(const Text& old_path,
                                     const Text& delimiters,
                                     TextAnswer& value) {
  return RaiseText(ExecutorEvent::kGetMappedPath, {old_path, delimiters}, value);
}

int32_t EventExecutor::Languages(const Text& languages) {
  return RaiseNumber(ExecutorEvent::kLanguages, {languages});
}

int32_t EventExecutor::Language(TextAnswer& value) {
  return RaiseText(ExecutorEvent::kLanguage, {}, value);
}

int32_t EventExecutor::Message(const Text& message) {
  return RaiseNumber(ExecutorEvent::kMessage, {message});
}

int32_t EventExecutor::SetKey(const Text& key_path) {
  return RaiseNumber(ExecutorEvent::kSetKey, {key_path});
}

int32_t EventExecutor::SetValue(const Text& key_path,
                                const Text& value_name,
                                const Text& value,
                                int32_t registry_value_type) {
  return RaiseNumber(ExecutorEvent::kSetValue, {key_path, value_name, value, registry_value_type});
}

int32_t EventExecutor::KeyExists(const Text& key_path, int32_t flags) {
  return RaiseNumber(ExecutorEvent::kKeyExists, {key_path, flags});
}

int32_t EventExecutor::ValueExists(const Text& key_path, const Text& value_name, int32_t flags) {
  return RaiseNumber(ExecutorEvent::kValueExists, {key_path, value_name, flags});
}

int32_t EventExecutor::FileExists(const Text& file_name, int32_t flags) {
  return RaiseNumber(ExecutorEvent::kFileExists, {file_name, flags});
}

int32_t EventExecutor::DirectoryExists(const Text& folder_path, int32_t flags) {
  return RaiseNumber(ExecutorEvent::kDirectoryExists, {folder_path, flags});
}

int32_t EventExecutor::GetPlatform(int32_t flags, int32_t& os_platform) {
  os_platform = RaiseNumber(ExecutorEvent::kGetPlatform, {flags});
  return 0;
}

int32_t EventExecutor::BeginEnum(Symbol* symbol, const Text& path, int32_t flags) {
  return RaiseNumber(ExecutorEvent::kBeginEnum, {symbol, path, flags});
}

int32_t EventExecutor::EnumKey(Symbol* symbol) {
  return RaiseNumber(ExecutorEvent::kEnumKey, {symbol});
}

int32_t EventExecutor::EnumValue(Symbol* symbol) {
  return RaiseNumber(ExecutorEvent::kEnumValue, {symbol});
}

int32_t EventExecutor::EnumFiles(Symbol* symbol) {
  return RaiseNumber(ExecutorEvent::kEnumFiles, {symbol});
}

int32_t EventExecutor::EnumDirectories(Symbol* symbol) {
  return RaiseNumber(ExecutorEvent::kEnumDirectories, {symbol});
}

int32_t EventExecutor::Execute(const Text& path, const Text& parameters, int32_t flags) {
  return RaiseNumber(ExecutorEvent::kExecute, {path, parameters, flags});
}

int32_t EventExecutor::DeleteKey(const Text& key_path) {
  return RaiseNumber(ExecutorEvent::kDeleteKey, {key_path});
}

int32_t EventExecutor::DeleteValue(const Text& key_path, const Text& value_name) {
  return RaiseNumber(ExecutorEvent::kDeleteValue, {key_path, value_name});
}

int32_t EventExecutor::DocExt(const Text& application, const Text& extension) {
  return RaiseNumber(ExecutorEvent::kDocExt, {application, extension});
}

int32_t EventExecutor::Register(const Text& path) {
  return RaiseNumber(ExecutorEvent::kRegister, {path});
}

int32_t EventExecutor::Print(const Text& message, int32_t log_level) {
  return RaiseNumber(ExecutorEvent::kPrint, {message, log_level});
}

int32_t EventExecutor::PrintException(const Text& message, int32_t log_level) {
  return RaiseNumber(ExecutorEvent::kPrintException, {message, log_level});
}

int32_t EventExecutor::HandleSyntaxError(int32_t error_code,
                                         int32_t line_number,
                                         const Text& script_path) {
  return RaiseNumber(ExecutorEvent::kHandleSyntaxError, {error_code, line_number, script_path});
}

int32_t EventExecutor::HandleRunTimeError(int32_t error_code, const Text& information) {
  return RaiseNumber(ExecutorEvent::kHandleRunTimeError, {error_code, information});
}

int32_t EventExecutor::ApplicationPath(TextAnswer& path) {
  return RaiseText(ExecutorEvent::kApplicationPath, {}, path);
}

int32_t EventExecutor::NewApplicationPath(TextAnswer& path) {
  return RaiseText(ExecutorEvent::kNewApplicationPath, {}, path);
}

int32_t EventExecutor::SystemPath(TextAnswer& path) {
  return RaiseText(ExecutorEvent::kSystemPath, {}, path);
}

int32_t EventExecutor::NewSystemPath(TextAnswer& path) {
  return RaiseText(ExecutorEvent::kNewSystemPath, {}, path);
}

int32_t EventExecutor::WindowsPath(TextAnswer& path) {
  return RaiseText(ExecutorEvent::kWindowsPath, {}, path);
}

int32_t EventExecutor::NewWindowsPath(TextAnswer& path) {
  return RaiseText(ExecutorEvent::kNewWindowsPath, {}, path);
}

int32_t EventExecutor::ApplyMappedKey(const Text& old_key_path,
                                      const Text& new_key_path,
                                      int32_t short_path_flag,
                                      const Text& delimiters) {
  return RaiseNumber(ExecutorEvent::kApplyMappedKey,
                     {old_key_path, new_key_path, short_path_flag, delimiters});
}

int32_t EventExecutor::ApplyMappedSubKeys(const Text& key_path,
                                          const Text& new_key_path,
                                          int32_t short_path_flag,
                                          const Text& delimiters) {
  return RaiseNumber(ExecutorEvent::kApplyMappedSubKeys,
                     {key_path, new_key_path, short_path_flag, delimiters});
}

int32_t EventExecutor::StoreMappedKey(const Text& key_path, const Text& delimiters) {
  return RaiseNumber(ExecutorEvent::kStoreMappedKey, {key_path, delimiters});
}

int32_t EventExecutor::StoreMappedSubKeys(const Text& sub_keys_path, const Text& delimiters) {
  return RaiseNumber(ExecutorEvent::kStoreMappedSubKeys, {sub_keys_path, delimiters});
}

int32_t EventExecutor::SendDebugInfo(const Text& file, int32_t line, int32_t flags) {
  return RaiseNumber(ExecutorEvent::kSendDebugInfo, {file, line, flags});
}

}  // namespace script
