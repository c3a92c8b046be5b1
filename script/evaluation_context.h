// What a node tree sees of the script object that runs it: the executor, the debugging flag,
// the source files, the program's current and global symbol tables and its cancellation test.
#ifndef SCRIPT_EVALUATION_CONTEXT_H_
#define SCRIPT_EVALUATION_CONTEXT_H_

#include <cstdint>
#include <string>

#include "script/symbol_table.h"

namespace script {

class IExecutor;

// Debug report flags.
enum DebugFlag : int32_t {
  kDebugStatement = 0,
  kDebugCall = 1,
  kDebugReturn = 2,
};

class EvaluationContext {
 public:
  virtual ~EvaluationContext() = default;

  // The external executor when one is set, else the script object itself.
  virtual IExecutor& GetExecutor() = 0;
  virtual bool IsDebugging() = 0;
  // The full path of a source file by its index in the program's source file list; "" when
  // unknown.
  virtual std::string GetSourcePath(int32_t index) = 0;
  virtual SymbolTablePtr GetCurrentTable() = 0;
  virtual void SetCurrentTable(SymbolTablePtr table) = 0;
  // The program's cancellation test, asked between statements.
  virtual bool IsCancelled() = 0;

  // The outermost table of the current table's parent chain.
  SymbolTablePtr GetGlobalTable();
  // Tells a debugging host where evaluation is: before a statement, at a call, after a called
  // function's body. Does nothing while debugging is off.
  void ReportDebug(uint32_t position, int32_t flags);
  // Reports a run-time error through the executor.
  void ReportRunTimeError(int32_t code, const std::string& information);
};

// Makes a table current for its lifetime and restores the previous one however it ends.
class CurrentTableScope {
 public:
  CurrentTableScope(EvaluationContext& context, SymbolTablePtr table);
  CurrentTableScope(const CurrentTableScope&) = delete;
  CurrentTableScope& operator=(const CurrentTableScope&) = delete;
  ~CurrentTableScope();

 private:
  EvaluationContext& context_;
  SymbolTablePtr previous_;
};

// Run-time error codes raised by the nodes.
enum RunTimeError : int32_t {
  kErrorDuplicateSymbol = 3,
  kErrorUndefinedFunction = 4,
  kErrorArgumentMismatch = 5,
  kErrorUndefinedVariable = 7,
  kErrorExited = 8,
};

}  // namespace script

#endif  // SCRIPT_EVALUATION_CONTEXT_H_
