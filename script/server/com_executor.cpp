#include "script/server/com_executor.h"

#include "platform/com/bstr.h"
#include "script/server/symbol_object.h"

namespace kyvscript {
namespace {

win::UniqueBstr ToBstr(const std::string& text) {
  return win::UniqueBstr(win::AnsiToBstr(text));
}

win::ComPtr<ISymbol> ToSymbol(script::Symbol* symbol) {
  win::ComPtr<ISymbol> object;
  SymbolObject::Create(symbol, object.ReleaseAndGetAddressOf());
  return object;
}

}  // namespace

int32_t ComExecutor::StoreKey(const Text& key_path) {
  win::UniqueBstr key_path_text = ToBstr(key_path);
  return executor_->StoreKey(key_path_text.Get());
}

int32_t ComExecutor::Detect(const Text& file_name, const Text& key_path) {
  win::UniqueBstr file_name_text = ToBstr(file_name);
  win::UniqueBstr key_path_text = ToBstr(key_path);
  return executor_->Detect(file_name_text.Get(), key_path_text.Get());
}

int32_t ComExecutor::Option(const Text& option,
                            const Text& store_function,
                            const Text& apply_function,
                            const Text& validate_function) {
  win::UniqueBstr option_text = ToBstr(option);
  win::UniqueBstr store_function_text = ToBstr(store_function);
  win::UniqueBstr apply_function_text = ToBstr(apply_function);
  win::UniqueBstr validate_function_text = ToBstr(validate_function);
  return executor_->Option(option_text.Get(), store_function_text.Get(), apply_function_text.Get(),
                           validate_function_text.Get());
}

int32_t ComExecutor::StoreValue(const Text& key_path, const Text& value_name) {
  win::UniqueBstr key_path_text = ToBstr(key_path);
  win::UniqueBstr value_name_text = ToBstr(value_name);
  return executor_->StoreValue(key_path_text.Get(), value_name_text.Get());
}

int32_t ComExecutor::StoreMappedValue(const Text& key_path,
                                      const Text& value_path,
                                      const Text& delimiter) {
  win::UniqueBstr key_path_text = ToBstr(key_path);
  win::UniqueBstr value_path_text = ToBstr(value_path);
  win::UniqueBstr delimiter_text = ToBstr(delimiter);
  return executor_->StoreMappedValue(key_path_text.Get(), value_path_text.Get(),
                                     delimiter_text.Get());
}

int32_t ComExecutor::StoreDirectory(const Text& folder_path) {
  win::UniqueBstr folder_path_text = ToBstr(folder_path);
  return executor_->StoreDirectory(folder_path_text.Get());
}

int32_t ComExecutor::StoreFile(const Text& file_name) {
  win::UniqueBstr file_name_text = ToBstr(file_name);
  return executor_->StoreFile(file_name_text.Get());
}

int32_t ComExecutor::StoreSubKeys(const Text& sub_keys_path) {
  win::UniqueBstr sub_keys_path_text = ToBstr(sub_keys_path);
  return executor_->StoreSubKeys(sub_keys_path_text.Get());
}

int32_t ComExecutor::RetrieveValue(const Text& key_path,
                                   const Text& value_name,
                                   int32_t flags,
                                   TextAnswer& value) {
  win::UniqueBstr key_path_text = ToBstr(key_path);
  win::UniqueBstr value_name_text = ToBstr(value_name);
  win::UniqueBstr answer;
  const HRESULT hr = executor_->RetrieveValue(key_path_text.Get(), value_name_text.Get(), flags,
                                              answer.ReleaseAndGetAddressOf());
  value = answer.Get() ? win::BstrToAnsi(answer.Get()) : std::nullopt;
  return hr;
}

int32_t ComExecutor::ApplyKey(const Text& old_key_path, const Text& new_key_path) {
  win::UniqueBstr old_key_path_text = ToBstr(old_key_path);
  win::UniqueBstr new_key_path_text = ToBstr(new_key_path);
  return executor_->ApplyKey(old_key_path_text.Get(), new_key_path_text.Get());
}

int32_t ComExecutor::ApplyValue(const Text& key_path,
                                const Text& value_name,
                                const Text& new_key_path,
                                const Text& new_value_name) {
  win::UniqueBstr key_path_text = ToBstr(key_path);
  win::UniqueBstr value_name_text = ToBstr(value_name);
  win::UniqueBstr new_key_path_text = ToBstr(new_key_path);
  win::UniqueBstr new_value_name_text = ToBstr(new_value_name);
  return executor_->ApplyValue(key_path_text.Get(), value_name_text.Get(), new_key_path_text.Get(),
                               new_value_name_text.Get());
}

int32_t ComExecutor::ApplyMappedValue(const Text& key_path,
                                      const Text& value_name,
                                      const Text& new_key_path,
                                      const Text& new_value_name,
                                      int32_t short_path_flag,
                                      const Text& delimiters) {
  win::UniqueBstr key_path_text = ToBstr(key_path);
  win::UniqueBstr value_name_text = ToBstr(value_name);
  win::UniqueBstr new_key_path_text = ToBstr(new_key_path);
  win::UniqueBstr new_value_name_text = ToBstr(new_value_name);
  win::UniqueBstr delimiters_text = ToBstr(delimiters);
  return executor_->ApplyMappedValue(key_path_text.Get(), value_name_text.Get(),
                                     new_key_path_text.Get(), new_value_name_text.Get(),
                                     short_path_flag, delimiters_text.Get());
}

int32_t ComExecutor::ApplySubKeys(const Text& key_path, const Text& new_key_path) {
  win::UniqueBstr key_path_text = ToBstr(key_path);
  win::UniqueBstr new_key_path_text = ToBstr(new_key_path);
  return executor_->ApplySubKeys(key_path_text.Get(), new_key_path_text.Get());
}

int32_t ComExecutor::ApplyFile(const Text& file_name, const Text& new_file_name, int32_t flags) {
  win::UniqueBstr file_name_text = ToBstr(file_name);
  win::UniqueBstr new_file_name_text = ToBstr(new_file_name);
  return executor_->ApplyFile(file_name_text.Get(), new_file_name_text.Get(), flags);
}

int32_t ComExecutor::ApplyDirectory(const Text& folder_path,
                                    const Text& new_folder_path,
                                    int32_t flags) {
  win::UniqueBstr folder_path_text = ToBstr(folder_path);
  win::UniqueBstr new_folder_path_text = ToBstr(new_folder_path);
  return executor_->ApplyDirectory(folder_path_text.Get(), new_folder_path_text.Get(), flags);
}

int32_t ComExecutor::MapPath(const Text& old_path, const Text& new_path) {
  win::UniqueBstr old_path_text = ToBstr(old_path);
  win::UniqueBstr new_path_text = ToBstr(new_path);
  return executor_->MapPath(old_path_text.Get(), new_path_text.Get());
}

int32_t ComExecutor::GetMappedPath(const Text& old_path,
                                   const Text& delimiters,
                                   TextAnswer& value) {
  win::UniqueBstr old_path_text = ToBstr(old_path);
  win::UniqueBstr delimiters_text = ToBstr(delimiters);
  win::UniqueBstr answer;
  const HRESULT hr = executor_->GetMappedPath(old_path_text.Get(), delimiters_text.Get(),
                                              answer.ReleaseAndGetAddressOf());
  value = answer.Get() ? win::BstrToAnsi(answer.Get()) : std::nullopt;
  return hr;
}

int32_t ComExecutor::Languages(const Text& languages) {
  win::UniqueBstr languages_text = ToBstr(languages);
  return executor_->Languages(languages_text.Get());
}

int32_t ComExecutor::Language(TextAnswer& value) {
  win::UniqueBstr answer;
  const HRESULT hr = executor_->Language(answer.ReleaseAndGetAddressOf());
  value = answer.Get() ? win::BstrToAnsi(answer.Get()) : std::nullopt;
  return hr;
}

int32_t ComExecutor::Message(const Text& message) {
  win::UniqueBstr message_text = ToBstr(message);
  return executor_->Message(message_text.Get());
}

int32_t ComExecutor::SetKey(const Text& key_path) {
  win::UniqueBstr key_path_text = ToBstr(key_path);
  return executor_->SetKey(key_path_text.Get());
}

int32_t ComExecutor::SetValue(const Text& key_path,
                              const Text& value_name,
                              const Text& value,
                              int32_t registry_value_type) {
  win::UniqueBstr key_path_text = ToBstr(key_path);
  win::UniqueBstr value_name_text = ToBstr(value_name);
  win::UniqueBstr value_text = ToBstr(value);
  return executor_->SetValue(key_path_text.Get(), value_name_text.Get(), value_text.Get(),
                             registry_value_type);
}

int32_t ComExecutor::KeyExists(const Text& key_path, int32_t flags) {
  win::UniqueBstr key_path_text = ToBstr(key_path);
  return executor_->KeyExists(key_path_text.Get(), flags);
}

int32_t ComExecutor::ValueExists(const Text& key_path, const Text& value_name, int32_t flags) {
  win::UniqueBstr key_path_text = ToBstr(key_path);
  win::UniqueBstr value_name_text = ToBstr(value_name);
  return executor_->ValueExists(key_path_text.Get(), value_name_text.Get(), flags);
}

int32_t ComExecutor::FileExists(const Text& file_name, int32_t flags) {
  win::UniqueBstr file_name_text = ToBstr(file_name);
  return executor_->FileExists(file_name_text.Get(), flags);
}

int32_t ComExecutor::DirectoryExists(const Text& folder_path, int32_t flags) {
  win::UniqueBstr folder_path_text = ToBstr(folder_path);
  return executor_->DirectoryExists(folder_path_text.Get(), flags);
}

int32_t ComExecutor::GetPlatform(int32_t flags, int32_t& os_platform) {
  LONG platform = 0;
  const HRESULT hr = executor_->GetPlatform(flags, &platform);
  os_platform = platform;
  return hr;
}

int32_t ComExecutor::BeginEnum(Symbol* symbol, const Text& path, int32_t flags) {
  win::ComPtr<ISymbol> symbol_object = ToSymbol(symbol);
  win::UniqueBstr path_text = ToBstr(path);
  return executor_->BeginEnum(symbol_object.Get(), path_text.Get(), flags);
}

int32_t ComExecutor::EnumKey(Symbol* symbol) {
  win::ComPtr<ISymbol> symbol_object = ToSymbol(symbol);
  return executor_->EnumKey(symbol_object.Get());
}

int32_t ComExecutor::EnumValue(Symbol* symbol) {
  win::ComPtr<ISymbol> symbol_object = ToSymbol(symbol);
  return executor_->EnumValue(symbol_object.Get());
}

int32_t ComExecutor::EnumFiles(Symbol* symbol) {
  win::ComPtr<ISymbol> symbol_object = ToSymbol(symbol);
  return executor_->EnumFiles(symbol_object.Get());
}

int32_t ComExecutor::EnumDirectories(Symbol* symbol) {
  win::ComPtr<ISymbol> symbol_object = ToSymbol(symbol);
  return executor_->EnumDirectories(symbol_object.Get());
}

int32_t ComExecutor::Execute(const Text& path, const Text& parameters, int32_t flags) {
  win::UniqueBstr path_text = ToBstr(path);
  win::UniqueBstr parameters_text = ToBstr(parameters);
  return executor_->Execute(path_text.Get(), parameters_text.Get(), flags);
}

int32_t ComExecutor::DeleteKey(const Text& key_path) {
  win::UniqueBstr key_path_text = ToBstr(key_path);
  return executor_->DeleteKey(key_path_text.Get());
}

int32_t ComExecutor::DeleteValue(const Text& key_path, const Text& value_name) {
  win::UniqueBstr key_path_text = ToBstr(key_path);
  win::UniqueBstr value_name_text = ToBstr(value_name);
  return executor_->DeleteValue(key_path_text.Get(), value_name_text.Get());
}

int32_t ComExecutor::DocExt(const Text& application, const Text& extension) {
  win::UniqueBstr application_text = ToBstr(application);
  win::UniqueBstr extension_text = ToBstr(extension);
  return executor_->DocExt(application_text.Get(), extension_text.Get());
}

int32_t ComExecutor::Register(const Text& path) {
  win::UniqueBstr path_text = ToBstr(path);
  return executor_->Register(path_text.Get());
}

int32_t ComExecutor::Print(const Text& message, int32_t log_level) {
  win::UniqueBstr message_text = ToBstr(message);
  return executor_->Print(message_text.Get(), log_level);
}

int32_t ComExecutor::PrintException(const Text& message, int32_t log_level) {
  win::UniqueBstr message_text = ToBstr(message);
  return executor_->PrintException(message_text.Get(), log_level);
}

int32_t ComExecutor::HandleSyntaxError(int32_t error_code,
                                       int32_t line_number,
                                       const Text& script_path) {
  win::UniqueBstr script_path_text = ToBstr(script_path);
  return executor_->HandleSyntaxError(error_code, line_number, script_path_text.Get());
}

int32_t ComExecutor::HandleRunTimeError(int32_t error_code, const Text& information) {
  win::UniqueBstr information_text = ToBstr(information);
  return executor_->HandleRunTimeError(error_code, information_text.Get());
}

int32_t ComExecutor::ApplicationPath(TextAnswer& path) {
  win::UniqueBstr answer;
  const HRESULT hr = executor_->ApplicationPath(answer.ReleaseAndGetAddressOf());
  path = answer.Get() ? win::BstrToAnsi(answer.Get()) : std::nullopt;
  return hr;
}

int32_t ComExecutor::NewApplicationPath(TextAnswer& path) {
  win::UniqueBstr answer;
  const HRESULT hr = executor_->NewApplicationPath(answer.ReleaseAndGetAddressOf());
  path = answer.Get() ? win::BstrToAnsi(answer.Get()) : std::nullopt;
  return hr;
}

int32_t ComExecutor::SystemPath(TextAnswer& path) {
  win::UniqueBstr answer;
  const HRESULT hr = executor_->SystemPath(answer.ReleaseAndGetAddressOf());
  path = answer.Get() ? win::BstrToAnsi(answer.Get()) : std::nullopt;
  return hr;
}

int32_t ComExecutor::NewSystemPath(TextAnswer& path) {
  win::UniqueBstr answer;
  const HRESULT hr = executor_->NewSystemPath(answer.ReleaseAndGetAddressOf());
  path = answer.Get() ? win::BstrToAnsi(answer.Get()) : std::nullopt;
  return hr;
}

int32_t ComExecutor::WindowsPath(TextAnswer& path) {
  win::UniqueBstr answer;
  const HRESULT hr = executor_->WindowsPath(answer.ReleaseAndGetAddressOf());
  path = answer.Get() ? win::BstrToAnsi(answer.Get()) : std::nullopt;
  return hr;
}

int32_t ComExecutor::NewWindowsPath(TextAnswer& path) {
  win::UniqueBstr answer;
  const HRESULT hr = executor_->NewWindowsPath(answer.ReleaseAndGetAddressOf());
  path = answer.Get() ? win::BstrToAnsi(answer.Get()) : std::nullopt;
  return hr;
}

int32_t ComExecutor::ApplyMappedKey(const Text& old_key_path,
                                    const Text& new_key_path,
                                    int32_t short_path_flag,
                                    const Text& delimiters) {
  win::UniqueBstr old_key_path_text = ToBstr(old_key_path);
  win::UniqueBstr new_key_path_text = ToBstr(new_key_path);
  win::UniqueBstr delimiters_text = ToBstr(delimiters);
  return executor_->ApplyMappedKey(old_key_path_text.Get(), new_key_path_text.Get(),
                                   short_path_flag, delimiters_text.Get());
}

int32_t ComExecutor::ApplyMappedSubKeys(const Text& key_path,
                                        const Text& new_key_path,
                                        int32_t short_path_flag,
                                        const Text& delimiters) {
  win::UniqueBstr key_path_text = ToBstr(key_path);
  win::UniqueBstr new_key_path_text = ToBstr(new_key_path);
  win::UniqueBstr delimiters_text = ToBstr(delimiters);
  return executor_->ApplyMappedSubKeys(key_path_text.Get(), new_key_path_text.Get(),
                                       short_path_flag, delimiters_text.Get());
}

int32_t ComExecutor::StoreMappedKey(const Text& key_path, const Text& delimiters) {
  win::UniqueBstr key_path_text = ToBstr(key_path);
  win::UniqueBstr delimiters_text = ToBstr(delimiters);
  return executor_->StoreMappedKey(key_path_text.Get(), delimiters_text.Get());
}

int32_t ComExecutor::StoreMappedSubKeys(const Text& sub_keys_path, const Text& delimiters) {
  win::UniqueBstr sub_keys_path_text = ToBstr(sub_keys_path);
  win::UniqueBstr delimiters_text = ToBstr(delimiters);
  return executor_->StoreMappedSubKeys(sub_keys_path_text.Get(), delimiters_text.Get());
}

int32_t ComExecutor::SendDebugInfo(const Text& file, int32_t line, int32_t flags) {
  win::UniqueBstr file_text = ToBstr(file);
  return executor_->SendDebugInfo(file_text.Get(), line, flags);
}

}  // namespace kyvscript
