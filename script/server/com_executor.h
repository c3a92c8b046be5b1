// An executor installed by the host: the script's requests go to its IExecutor interface
// instead of the script object's events.
#ifndef SCRIPT_SERVER_COM_EXECUTOR_H_
#define SCRIPT_SERVER_COM_EXECUTOR_H_

#include "platform/com/com_ptr.h"
#include "script/executor.h"
#include "script/server/executor_interface.h"

namespace kyvscript {

class ComExecutor : public script::IExecutor {
 public:
  using Text = script::Text;
  using TextAnswer = script::TextAnswer;
  using Symbol = script::Symbol;

  explicit ComExecutor(win::ComPtr<kyvscript::IExecutor> executor)
      : executor_(std::move(executor)) {}

  kyvscript::IExecutor* Get() const { return executor_.Get(); }

  int32_t StoreKey(const Text& key_path) override;
  int32_t Detect(const Text& file_name, const Text& key_path) override;
  int32_t Option(const Text& option,
                 const Text& store_function,
                 const Text& apply_function,
                 const Text& validate_function) override;
  int32_t StoreValue(const Text& key_path, const Text& value_name) override;
  int32_t StoreMappedValue(const Text& key_path,
                           const Text& value_path,
                           const Text& delimiter) override;
  int32_t StoreDirectory(const Text& folder_path) override;
  int32_t StoreFile(const Text& file_name) override;
  int32_t StoreSubKeys(const Text& sub_keys_path) override;
  int32_t RetrieveValue(const Text& key_path,
                        const Text& value_name,
                        int32_t flags,
                        TextAnswer& value) override;
  int32_t ApplyKey(const Text& old_key_path, const Text& new_key_path) override;
  int32_t ApplyValue(const Text& key_path,
                     const Text& value_name,
                     const Text& new_key_path,
                     const Text& new_value_name) override;
  int32_t ApplyMappedValue(const Text& key_path,
                           const Text& value_name,
                           const Text& new_key_path,
                           const Text& new_value_name,
                           int32_t short_path_flag,
                           const Text& delimiters) override;
  int32_t ApplySubKeys(const Text& key_path, const Text& new_key_path) override;
  int32_t ApplyFile(const Text& file_name, const Text& new_file_name, int32_t flags) override;
  int32_t ApplyDirectory(const Text& folder_path,
                         const Text& new_folder_path,
                         int32_t flags) override;
  int32_t MapPath(const Text& old_path, const Text& new_path) override;
  int32_t GetMappedPath(const Text& old_path, const Text& delimiters, TextAnswer& value) override;
  int32_t Languages(const Text& languages) override;
  int32_t Language(TextAnswer& value) override;
  int32_t Message(const Text& message) override;
  int32_t SetKey(const Text& key_path) override;
  int32_t SetValue(const Text& key_path,
                   const Text& value_name,
                   const Text& value,
                   int32_t registry_value_type) override;
  int32_t KeyExists(const Text& key_path, int32_t flags) override;
  int32_t ValueExists(const Text& key_path, const Text& value_name, int32_t flags) override;
  int32_t FileExists(const Text& file_name, int32_t flags) override;
  int32_t DirectoryExists(const Text& folder_path, int32_t flags) override;
  int32_t GetPlatform(int32_t flags, int32_t& os_platform) override;
  int32_t BeginEnum(Symbol* symbol, const Text& path, int32_t flags) override;
  int32_t EnumKey(Symbol* symbol) override;
  int32_t EnumValue(Symbol* symbol) override;
  int32_t EnumFiles(Symbol* symbol) override;
  int32_t EnumDirectories(Symbol* symbol) override;
  int32_t Execute(const Text& path, const Text& parameters, int32_t flags) override;
  int32_t DeleteKey(const Text& key_path) override;
  int32_t DeleteValue(const Text& key_path, const Text& value_name) override;
  int32_t DocExt(const Text& application, const Text& extension) override;
  int32_t Register(const Text& path) override;
  int32_t Print(const Text& message, int32_t log_level) override;
  int32_t PrintException(const Text& message, int32_t log_level) override;
  int32_t HandleSyntaxError(int32_t error_code,
                            int32_t line_number,
                            const Text& script_path) override;
  int32_t HandleRunTimeError(int32_t error_code, const Text& information) override;
  int32_t ApplicationPath(TextAnswer& path) override;
  int32_t NewApplicationPath(TextAnswer& path) override;
  int32_t SystemPath(TextAnswer& path) override;
  int32_t NewSystemPath(TextAnswer& path) override;
  int32_t WindowsPath(TextAnswer& path) override;
  int32_t NewWindowsPath(TextAnswer& path) override;
  int32_t ApplyMappedKey(const Text& old_key_path,
                         const Text& new_key_path,
                         int32_t short_path_flag,
                         const Text& delimiters) override;
  int32_t ApplyMappedSubKeys(const Text& key_path,
                             const Text& new_key_path,
                             int32_t short_path_flag,
                             const Text& delimiters) override;
  int32_t StoreMappedKey(const Text& key_path, const Text& delimiters) override;
  int32_t StoreMappedSubKeys(const Text& sub_keys_path, const Text& delimiters) override;
  int32_t SendDebugInfo(const Text& file, int32_t line, int32_t flags) override;

 private:
  win::ComPtr<kyvscript::IExecutor> executor_;
};

}  // namespace kyvscript

#endif  // SCRIPT_SERVER_COM_EXECUTOR_H_
