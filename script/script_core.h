// What the script object holds and does apart from its COM faces: the script's name and folders,
// the program loaded from them, the source file list, the executor that receives the script's
// requests, the status object and the debugging flag. Texts are ANSI.
#ifndef SCRIPT_SCRIPT_CORE_H_
#define SCRIPT_SCRIPT_CORE_H_

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "script/source_file_list.h"
#include "script/source_provider.h"
#include "script/symbol.h"

namespace script {

class CancelStatus;
class IExecutor;
class ScriptProgram;

// A text setting that may be null; null is used as "".
using OptionalText = std::optional<std::string>;

class ScriptCore {
 public:
  // `own_executor` receives the requests while no external executor is set.
  explicit ScriptCore(IExecutor& own_executor);
  ScriptCore(const ScriptCore&) = delete;
  ScriptCore& operator=(const ScriptCore&) = delete;
  ~ScriptCore();

  // The setters drop the program when the value changes; a new script name also clears the
  // explicit compiled name.
  const OptionalText& GetScriptName() const { return script_name_; }
  void SetScriptName(const OptionalText& name);
  const OptionalText& GetScriptFolder() const { return script_folder_; }
  void SetScriptFolder(const OptionalText& folder);
  void SetCompilerFolder(const OptionalText& folder);
  void SetCompiledName(const OptionalText& name);
  void UseCompiler(bool enable) { use_compiler_ = enable; }
  bool IsUsingCompiler() const { return use_compiler_; }

  // The compiler folder, or the script folder when it is empty.
  std::string GetEffectiveCompilerFolder() const;
  std::string GetCompiledName() const;
  // Beside the source when a file is there, else in the effective compiler folder.
  std::string GetCompiledPath() const;
  std::string GetSourcePath() const;

  // The external executor when one is set, else the object's own.
  IExecutor& GetExecutor();
  void SetExternalExecutor(std::shared_ptr<IExecutor> executor);
  const std::shared_ptr<IExecutor>& GetExternalExecutor() const { return external_executor_; }
  std::shared_ptr<CancelStatus> GetStatus();
  void SetStatus(std::shared_ptr<CancelStatus> status);
  int32_t GetDebugging() const { return debugging_; }
  void SetDebugging(int32_t debugging) { debugging_ = debugging; }
  SourceFileList& GetSourceFiles() { return sources_; }
  SourceProvider& GetSourceProvider() { return *provider_; }
  void SetSourceProvider(std::unique_ptr<SourceProvider> provider);

  // The held program, loaded first when there is none or `force` is set.
  std::shared_ptr<ScriptProgram> GetProgram(bool force = false, bool full_compile = false);
  // The held program without loading one; null when there is none.
  std::shared_ptr<ScriptProgram> GetLoadedProgram();
  void ReleaseSymbols();

  // Results as the evaluating methods return them: 0, 1 or E_FAIL.
  int32_t Detect();
  int32_t Store(const std::string& function);
  int32_t Apply(const std::string& function);
  int32_t Validate(const std::string& function);
  int32_t GetOptions();
  int32_t CheckSyntax();
  int32_t FullCompile();
  int32_t DumpSymbols(const std::string& path);
  void Cancel();
  bool IsFullCompiled();
  // Looked up in the loaded program's current table; null without a program.
  ReferenceCounterPtr<Symbol> GetSymbol(const std::string& name, bool global_only);

 private:
  IExecutor& own_executor_;
  std::shared_ptr<IExecutor> external_executor_;
  std::mutex status_lock_;
  std::shared_ptr<CancelStatus> status_;
  bool use_compiler_ = true;
  OptionalText compiler_folder_ = std::string();
  OptionalText compiled_name_ = std::string();
  OptionalText script_folder_ = std::string();
  OptionalText script_name_ = std::string();
  std::mutex program_lock_;
  std::shared_ptr<ScriptProgram> program_;
  SourceFileList sources_;
  std::unique_ptr<SourceProvider> provider_;
  int32_t debugging_ = 0;
};

}  // namespace script

#endif  // SCRIPT_SCRIPT_CORE_H_
