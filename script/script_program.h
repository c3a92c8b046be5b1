// A loaded or compiled script: its global symbol table, the state of its runs and the result of
// its last load or run. Runs, option passes and dumps are serialised by the program's lock;
// Cancel is meant to be called from another thread while a run is in progress.
#ifndef SCRIPT_SCRIPT_PROGRAM_H_
#define SCRIPT_SCRIPT_PROGRAM_H_

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "script/evaluation_context.h"
#include "script/symbol.h"

namespace script {

class CancelStatus;
class ScriptCore;

// Results of loads and runs, returned as the HRESULTs of the script object.
inline constexpr int32_t kResultOk = 0;
inline constexpr int32_t kResultFailed = 1;
inline constexpr int32_t kResultNoProgram = static_cast<int32_t>(0x80004005);

class ScriptProgram : public EvaluationContext {
 public:
  ScriptProgram() = default;
  ScriptProgram(const ScriptProgram&) = delete;
  ScriptProgram& operator=(const ScriptProgram&) = delete;

  // Reads the compiled file when it may be used and is current, else compiles the source.
  int32_t Load(ScriptCore& script, bool force, bool full_compile);
  // Runs the named function as an entry of the kind.
  int32_t RunEntry(ScriptCore& script, const std::string& name, FunctionKind kind);
  // Evaluates "Detection" and reports its options.
  int32_t CollectOptions(ScriptCore& script);
  // Writes the symbol listing to a file.
  int32_t Dump(ScriptCore& script, const std::string& path);

  int32_t GetCompileResult() const { return compile_result_; }
  bool IsFullCompiled();
  int32_t Cancel();

  // EvaluationContext.
  IExecutor& GetExecutor() override;
  bool IsDebugging() override;
  std::string GetSourcePath(int32_t index) override;
  SymbolTablePtr GetCurrentTable() override;
  void SetCurrentTable(SymbolTablePtr table) override;
  bool IsCancelled() override;

 private:
  class RunScope;

  // True when the compiled file was read and no source file is newer.
  bool UseCompiledFile(ScriptCore& script, const std::string& compiled_path);
  int32_t Compile(ScriptCore& script, bool full_compile);
  int32_t RunFunction(Symbol& symbol, FunctionKind kind);
  void ReloadIfEntryDamaged(ScriptCore& script, const std::string& name);

  std::recursive_mutex lock_;
  // Guards the current table and the status, which other threads read during a run.
  std::mutex state_lock_;
  SymbolTablePtr current_table_;
  // Set while a run or option pass is in progress.
  ScriptCore* script_ = nullptr;
  std::shared_ptr<CancelStatus> status_;
  std::atomic<int32_t> compile_result_{kResultNoProgram};
  std::atomic<bool> cancelled_{false};
};

}  // namespace script

#endif  // SCRIPT_SCRIPT_PROGRAM_H_
