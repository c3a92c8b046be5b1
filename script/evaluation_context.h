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

 private:
  friend class CallDepthScope;
  int call_depth_ = 0;
  bool call_depth_exceeded_ = false;
};

// Counts a script function call as active for its lifetime. Calls nest no deeper than the
// limit, so that a function calling itself without end cannot exhaust the thread's stack (a
// host thread may have as little as 1 MB). Once a call goes deeper, every call fails at once
// until the outermost one has ended, so the run unwinds instead of going on.
class CallDepthScope {
 public:
  static constexpr int kMaxCallDepth = 200;

  explicit CallDepthScope(EvaluationContext& context);
  CallDepthScope(const CallDepthScope&) = delete;
  CallDepthScope& operator=(const CallDepthScope&) = delete;
  ~CallDepthScope();

  // True when this call or one made meanwhile went deeper than the limit.
  bool IsExceeded() const { return context_.call_depth_exceeded_; }
  // True for the one call that went deeper first.
  bool IsFirstToExceed() const { return first_to_exceed_; }

 private:
  EvaluationContext& context_;
  bool first_to_exceed_ = false;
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
  // Raised for calls nested deeper than CallDepthScope allows.
  kErrorRunTime = 2,
  kErrorDuplicateSymbol = 3,
  kErrorUndefinedFunction = 4,
  kErrorArgumentMismatch = 5,
  kErrorUndefinedVariable = 7,
  kErrorExited = 8,
};

}  // namespace script

#endif  // SCRIPT_EVALUATION_CONTEXT_H_
