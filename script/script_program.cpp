#include "script/script_program.h"

#include <cstdio>

#include "platform/win/files.h"
#include "platform/win/handle_table.h"
#include "script/cancel_status.h"
#include "script/executor.h"
#include "script/file_archive.h"
#include "script/nodes/node.h"
#include "script/parse_context.h"
#include "script/script_core.h"
#include "script/script_parser.h"
#include "script/script_paths.h"
#include "script/symbol_file_archive.h"
#include "shared/time/system_file_time.h"

namespace script {
namespace {

bool SamePath(const std::string& a, const std::string& b) {
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i]))
      return false;
  }
  return true;
}

// A source that cannot be opened has time 0 and is never newer.
bool IsNewer(const std::string& source, const std::string& compiled) {
  using Talvora::SystemFileTime;
  return FileArchive::GetFileTimes(source).Time(SystemFileTime::kLastWriteTime) >
         FileArchive::GetFileTimes(compiled).Time(SystemFileTime::kLastWriteTime);
}

const char* FunctionLabel(FunctionKind kind) {
  switch (kind) {
    case FunctionKind::kDetect:
      return "DetectFunction";
    case FunctionKind::kStore:
      return "StoreFunction";
    case FunctionKind::kApply:
      return "ApplyFunction";
    case FunctionKind::kValidate:
      return "ValidateFunction";
    case FunctionKind::kPlain:
      break;
  }
  return "Function";
}

// Writes text as a text-mode stream does: each "\n" as CR LF.
bool WriteTextFile(const std::string& path, const std::string& text) {
  win::HANDLE file = win::CreateFile(path.c_str(), win::GENERIC_WRITE, 0, nullptr,
                                     win::CREATE_ALWAYS, win::FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == win::INVALID_HANDLE_VALUE)
    return false;
  std::string bytes;
  bytes.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n')
      bytes.push_back('\r');
    bytes.push_back(c);
  }
  win::DWORD written = 0;
  const bool ok = win::WriteFile(file, bytes.data(), static_cast<win::DWORD>(bytes.size()),
                                 &written, nullptr) &&
                  written == bytes.size();
  win::CloseHandle(file);
  return ok;
}

}  // namespace

// Holds what a run needs for its duration: the lock, the script object, its status object and,
// for a table read from a compiled file, the open file.
class ScriptProgram::RunScope {
 public:
  RunScope(ScriptProgram& program, ScriptCore& script, bool keep_file_open)
      : program_(program), guard_(program.lock_) {
    program_.cancelled_ = false;
    std::lock_guard state(program_.state_lock_);
    program_.script_ = &script;
    program_.status_ = script.GetStatus();
    if (keep_file_open && program_.current_table_)
      reader_ = program_.current_table_->GetOutermost()->GetDefinitionReader();
    if (reader_)
      reader_->BeginRun();
  }
  RunScope(const RunScope&) = delete;
  RunScope& operator=(const RunScope&) = delete;
  ~RunScope() {
    if (reader_)
      reader_->EndRun();
    std::lock_guard state(program_.state_lock_);
    program_.status_.reset();
    program_.script_ = nullptr;
  }

 private:
  ScriptProgram& program_;
  std::lock_guard<std::recursive_mutex> guard_;
  SymbolDefinitionReader* reader_ = nullptr;
};

int32_t ScriptProgram::Load(ScriptCore& script, bool force, bool full_compile) {
  std::lock_guard guard(lock_);
  SetCurrentTable(nullptr);
  compile_result_ = kResultNoProgram;
  if (script.GetScriptName().value_or(std::string()).empty())
    return compile_result_;
  const std::string compiled_path = script.GetCompiledPath();
  const bool same_file = SamePath(compiled_path, script.GetSourcePath());
  if ((same_file || (!force && script.IsUsingCompiler())) &&
      UseCompiledFile(script, compiled_path)) {
    compile_result_ = kResultOk;
    return compile_result_;
  }
  compile_result_ = Compile(script, full_compile);
  return compile_result_;
}

bool ScriptProgram::UseCompiledFile(ScriptCore& script, const std::string& compiled_path) {
  SymbolFileArchive archive(compiled_path);
  SymbolTablePtr table = archive.LoadTable(script.GetSourceFiles());
  if (!table)
    return false;
  const SourceFileList& sources = script.GetSourceFiles();
  const std::string folder = script.GetEffectiveCompilerFolder();
  for (int32_t index = 1; index <= sources.Count(); ++index) {
    const std::string path = sources.GetPath(index, folder);
    if (!path.empty() && IsNewer(path, compiled_path))
      return false;
  }
  SetCurrentTable(table);
  return true;
}

int32_t ScriptProgram::Compile(ScriptCore& script, bool full_compile) {
  const std::string script_name = script.GetScriptName().value_or(std::string());
  const std::string program_name = ProgramName(script_name);
  SymbolTablePtr table(new SymbolTable(program_name, nullptr, SymbolTable::kGlobalBuckets));
  IExecutor& executor = script.GetExecutor();
  CompileEnvironment environment{executor, script.GetSourceFiles(), script.GetSourceProvider()};
  {
    ParseContext context(environment, *table, script.GetSourcePath());
    if (!context.IsOpen())
      return kResultNoProgram;
    if (!ParseSource(context) || context.GetErrorCount() != 0)
      return kResultNoProgram;
  }
  if (!table->AllFunctionsHaveBodies()) {
    executor.HandleSyntaxError(kErrorMissingFunction, 0, program_name);
    return kResultNoProgram;
  }
  SetCurrentTable(table);
  if (script.IsUsingCompiler()) {
    SymbolFileArchive archive(script.GetCompiledPath());
    if (!archive.SaveTable(*table, script.GetSourceFiles(), full_compile))
      return kResultFailed;
  }
  return kResultOk;
}

// An entry whose definition cannot be read from the compiled file shows the file is damaged:
// the program is compiled from its source instead, as for damage found while loading.
void ScriptProgram::ReloadIfEntryDamaged(ScriptCore& script, const std::string& name) {
  SymbolTablePtr global = GetGlobalTable();
  if (!global)
    return;
  ReferenceCounterPtr<Symbol> symbol(global->Find(name, true));
  if (symbol && symbol->GetState() == SymbolState::kUnloaded)
    Load(script, true, global->IsFullCompiled());
}

int32_t ScriptProgram::RunEntry(ScriptCore& script, const std::string& name, FunctionKind kind) {
  std::lock_guard guard(lock_);
  ReloadIfEntryDamaged(script, name);
  RunScope run(*this, script, true);
  SymbolTablePtr global = GetGlobalTable();
  if (!global)
    return compile_result_;
  ReferenceCounterPtr<Symbol> symbol(global->Find(name, true));
  if (!symbol || symbol->GetState() == SymbolState::kUnloaded) {
    ReportRunTimeError(kErrorUndefinedFunction, name);
    // The call ran nothing: that is no success, though the program stays as good as it was.
    if (!symbol)
      return compile_result_ == kResultOk ? kResultFailed : compile_result_.load();
    compile_result_ = kResultFailed;
    return compile_result_;
  }
  return RunFunction(*symbol, kind);
}

int32_t ScriptProgram::RunFunction(Symbol& symbol, FunctionKind kind) {
  if (!symbol.IsFunction())
    return compile_result_;
  const FunctionKind declared = symbol.GetFunctionKind();
  if (declared != FunctionKind::kPlain && declared != kind) {
    ReportRunTimeError(kErrorKindMismatch, symbol.GetName());
    compile_result_ = kResultFailed;
    return kResultFailed;
  }
  std::shared_ptr<Node> body = symbol.GetBody();
  // The entry counts as the outermost call.
  CallDepthScope depth(*this);
  const ScriptValue value = body ? body->Evaluate(*this) : ScriptValue();
  const CompletionState completion = value.GetCompletion();
  compile_result_ = completion == CompletionState::kError ||
                            completion == CompletionState::kCancelled || depth.IsExceeded()
                        ? kResultFailed
                        : kResultOk;
  return compile_result_;
}

int32_t ScriptProgram::CollectOptions(ScriptCore& script) {
  std::lock_guard guard(lock_);
  ReloadIfEntryDamaged(script, "Detection");
  RunScope run(*this, script, false);
  SymbolTablePtr global = GetGlobalTable();
  if (!global)
    return compile_result_;
  ReferenceCounterPtr<Symbol> symbol(global->Find("Detection", true));
  if (!symbol) {
    ReportRunTimeError(kErrorUndefinedFunction, "Detection");
    return compile_result_;
  }
  if (symbol->GetState() == SymbolState::kUnloaded) {
    ReportRunTimeError(kErrorUndefinedFunction, "Detection");
    return kResultFailed;
  }
  if (symbol->IsFunction()) {
    if (std::shared_ptr<Node> body = symbol->GetBody()) {
      body->Evaluate(*this);
      body->CollectOptions(*this);
    }
  }
  return compile_result_;
}

int32_t ScriptProgram::Dump(ScriptCore&, const std::string& path) {
  std::lock_guard guard(lock_);
  SymbolTablePtr global = GetGlobalTable();
  if (!global)
    return compile_result_;
  std::string listing;
  global->ForEachEntry([&](int32_t bucket, SymbolTableEntry& entry) {
    Symbol& symbol = *entry.symbol;
    char head[32];
    std::snprintf(head, sizeof(head), "%08lx : ", static_cast<unsigned long>(bucket));
    listing += head + symbol.GetFullName() + " = ";
    const SymbolState stored = symbol.GetStoredState();
    switch (stored == SymbolState::kUnloaded ? stored : symbol.GetState()) {
      case SymbolState::kInvalid:
        listing += "invalid\n";
        break;
      case SymbolState::kUndefined:
        listing += "(undefined)\n";
        break;
      case SymbolState::kUnloaded: {
        char offset[40];
        std::snprintf(offset, sizeof(offset), "unloaded: offset = %08lx\n",
                      static_cast<unsigned long>(symbol.GetOffset()));
        listing += offset;
        break;
      }
      case SymbolState::kFunction:
        listing += FunctionLabel(symbol.GetFunctionKind());
        listing += '\n';
        if (std::shared_ptr<Node> body = symbol.GetBody())
          body->Dump(listing, "\t");
        break;
      case SymbolState::kVariable:
        listing += "Variable\n";
        symbol.GetValue()->Dump(listing, "\t");
        break;
    }
  });
  return WriteTextFile(path, listing) ? kResultOk : kResultNoProgram;
}

bool ScriptProgram::IsFullCompiled() {
  SymbolTablePtr global = GetGlobalTable();
  return global && global->IsFullCompiled();
}

int32_t ScriptProgram::Cancel() {
  cancelled_ = true;
  std::shared_ptr<CancelStatus> status;
  {
    std::lock_guard state(state_lock_);
    status = status_;
  }
  if (status)
    status->SetCancelled();
  return 0;
}

IExecutor& ScriptProgram::GetExecutor() {
  return script_->GetExecutor();
}

bool ScriptProgram::IsDebugging() {
  return script_ && script_->GetDebugging() != 0;
}

std::string ScriptProgram::GetSourcePath(int32_t index) {
  if (!script_)
    return std::string();
  return script_->GetSourceFiles().GetPath(index, script_->GetEffectiveCompilerFolder());
}

SymbolTablePtr ScriptProgram::GetCurrentTable() {
  std::lock_guard state(state_lock_);
  return current_table_;
}

void ScriptProgram::SetCurrentTable(SymbolTablePtr table) {
  std::lock_guard state(state_lock_);
  current_table_ = std::move(table);
}

bool ScriptProgram::IsCancelled() {
  std::shared_ptr<CancelStatus> status;
  {
    std::lock_guard state(state_lock_);
    status = status_;
  }
  bool cancelled = false;
  if (status && status->GetCancelled(cancelled) && cancelled)
    cancelled_ = true;
  else if (status && cancelled_)
    status->SetCancelled();
  return cancelled_;
}

}  // namespace script
