// IExecutor: every request a running script makes of its host, in the order of the executor
// events (the position is the event's dispatch id). Texts are ANSI; the COM face of the script
// server converts them at its interfaces. Numeric requests answer 0 for success, anything else
// is the host's failure or answer code; text requests answer through `value`, which stays empty
// when the host gives no text.
#ifndef SCRIPT_EXECUTOR_H_
#define SCRIPT_EXECUTOR_H_

#include <cstdint>
#include <optional>
#include <string>

namespace script {

class Symbol;

using Text = std::string;
using TextAnswer = std::optional<std::string>;

enum class ExecutorEvent : int32_t {
  kStoreKey = 1,
  kDetect,
  kOption,
  kStoreValue,
  kStoreMappedValue,
  kStoreDirectory,
  kStoreFile,
  kStoreSubKeys,
  kRetrieveValue,
  kApplyKey,
  kApplyValue,
  kApplyMappedValue,
  kApplySubKeys,
  kApplyFile,
  kApplyDirectory,
  kMapPath,
  kGetMappedPath,
  kLanguages,
  kLanguage,
  kMessage,
  kSetKey,
  kSetValue,
  kKeyExists,
  kValueExists,
  kFileExists,
  kDirectoryExists,
  kGetPlatform,
  kBeginEnum,
  kEnumKey,
  kEnumValue,
  kEnumFiles,
  kEnumDirectories,
  kExecute,
  kDeleteKey,
  kDeleteValue,
  kDocExt,
  kRegister,
  kPrint,
  kPrintException,
  kHandleSyntaxError,
  kHandleRunTimeError,
  kApplicationPath,
  kNewApplicationPath,
  kSystemPath,
  kNewSystemPath,
  kWindowsPath,
  kNewWindowsPath,
  kApplyMappedKey,
  kApplyMappedSubKeys,
  kStoreMappedKey,
  kStoreMappedSubKeys,
  kSendDebugInfo,
};

constexpr int32_t kExecutorEventCount = 52;

// The event's name as the type library spells it ("StoreKey" ...); "" for an unknown id.
const char* GetExecutorEventName(ExecutorEvent event);

class IExecutor {
 public:
  virtual ~IExecutor() = default;

  virtual int32_t StoreKey(const Text& key_path) = 0;
  virtual int32_t Detect(const Text& file_name, const Text& key_path) = 0;
  virtual int32_t Option(const Text& option,
                         const Text& store_function,
                         const Text& apply_function,
                         const Text& validate_function) = 0;
  virtual int32_t StoreValue(const Text& key_path, const Text& value_name) = 0;
  virtual int32_t StoreMappedValue(const Text& key_path,
                                   const Text& value_path,
                                   const Text& delimiter) = 0;
  virtual int32_t StoreDirectory(const Text& folder_path) = 0;
  virtual int32_t StoreFile(const Text& file_name) = 0;
  virtual int32_t StoreSubKeys(const Text& sub_keys_path) = 0;
  virtual int32_t RetrieveValue(const Text& key_path,
                                const Text& value_name,
                                int32_t flags,
                                TextAnswer& value) = 0;
  virtual int32_t ApplyKey(const Text& old_key_path, const Text& new_key_path) = 0;
  virtual int32_t ApplyValue(const Text& key_path,
                             const Text& value_name,
                             const Text& new_key_path,
                             const Text& new_value_name) = 0;
  // The fourth argument carries the statement's delimiters and the sixth its new value name.
  virtual int32_t ApplyMappedValue(const Text& key_path,
                                   const Text& value_name,
                                   const Text& new_key_path,
                                   const Text& new_value_name,
                                   int32_t short_path_flag,
                                   const Text& delimiters) = 0;
  virtual int32_t ApplySubKeys(const Text& key_path, const Text& new_key_path) = 0;
  virtual int32_t ApplyFile(const Text& file_name, const Text& new_file_name, int32_t flags) = 0;
  virtual int32_t ApplyDirectory(const Text& folder_path,
                                 const Text& new_folder_path,
                                 int32_t flags) = 0;
  virtual int32_t MapPath(const Text& old_path, const Text& new_path) = 0;
  virtual int32_t GetMappedPath(const Text& old_path,
                                const Text& delimiters,
                                TextAnswer& value) = 0;
  virtual int32_t Languages(const Text& languages) = 0;
  virtual int32_t Language(TextAnswer& value) = 0;
  virtual int32_t Message(const Text& message) = 0;
  virtual int32_t SetKey(const Text& key_path) = 0;
  virtual int32_t SetValue(const Text& key_path,
                           const Text& value_name,
                           const Text& value,
                           int32_t registry_value_type) = 0;
  virtual int32_t KeyExists(const Text& key_path, int32_t flags) = 0;
  virtual int32_t ValueExists(const Text& key_path, const Text& value_name, int32_t flags) = 0;
  virtual int32_t FileExists(const Text& file_name, int32_t flags) = 0;
  virtual int32_t DirectoryExists(const Text& folder_path, int32_t flags) = 0;
  virtual int32_t GetPlatform(int32_t flags, int32_t& os_platform) = 0;
  virtual int32_t BeginEnum(Symbol* symbol, const Text& path, int32_t flags) = 0;
  virtual int32_t EnumKey(Symbol* symbol) = 0;
  virtual int32_t EnumValue(Symbol* symbol) = 0;
  virtual int32_t EnumFiles(Symbol* symbol) = 0;
  virtual int32_t EnumDirectories(Symbol* symbol) = 0;
  virtual int32_t Execute(const Text& path, const Text& parameters, int32_t flags) = 0;
  virtual int32_t DeleteKey(const Text& key_path) = 0;
  virtual int32_t DeleteValue(const Text& key_path, const Text& value_name) = 0;
  virtual int32_t DocExt(const Text& application, const Text& extension) = 0;
  virtual int32_t Register(const Text& path) = 0;
  virtual int32_t Print(const Text& message, int32_t log_level) = 0;
  virtual int32_t PrintException(const Text& message, int32_t log_level) = 0;
  virtual int32_t HandleSyntaxError(int32_t error_code,
                                    int32_t line_number,
                                    const Text& script_path) = 0;
  virtual int32_t HandleRunTimeError(int32_t error_code, const Text& information) = 0;
  virtual int32_t ApplicationPath(TextAnswer& path) = 0;
  virtual int32_t NewApplicationPath(TextAnswer& path) = 0;
  virtual int32_t SystemPath(TextAnswer& path) = 0;
  virtual int32_t NewSystemPath(TextAnswer& path) = 0;
  virtual int32_t WindowsPath(TextAnswer& path) = 0;
  virtual int32_t NewWindowsPath(TextAnswer& path) = 0;
  virtual int32_t ApplyMappedKey(const Text& old_key_path,
                                 const Text& new_key_path,
                                 int32_t short_path_flag,
                                 const Text& delimiters) = 0;
  virtual int32_t ApplyMappedSubKeys(const Text& key_path,
                                     const Text& new_key_path,
                                     int32_t short_path_flag,
                                     const Text& delimiters) = 0;
  virtual int32_t StoreMappedKey(const Text& key_path, const Text& delimiters) = 0;
  virtual int32_t StoreMappedSubKeys(const Text& sub_keys_path, const Text& delimiters) = 0;
  virtual int32_t SendDebugInfo(const Text& file, int32_t line, int32_t flags) = 0;
};

}  // namespace script

#endif  // SCRIPT_EXECUTOR_H_
