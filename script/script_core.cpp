#include "script/script_core.h"

#include "platform/win/files.h"
#include "script/script_paths.h"
#include "script/script_program.h"

namespace script {
namespace {

std::string TextOf(const OptionalText& text) {
  return text.value_or(std::string());
}

}  // namespace

ScriptCore::ScriptCore(IExecutor& own_executor)
    : own_executor_(own_executor), provider_(std::make_unique<MachineSourceProvider>()) {}

ScriptCore::~ScriptCore() = default;

void ScriptCore::SetScriptName(const OptionalText& name) {
  if (name == script_name_)
    return;
  script_name_ = name;
  ReleaseSymbols();
  compiled_name_ = std::string();
}

void ScriptCore::SetScriptFolder(const OptionalText& folder) {
  if (folder == script_folder_)
    return;
  script_folder_ = folder;
  ReleaseSymbols();
}

void ScriptCore::SetCompilerFolder(const OptionalText& folder) {
  if (folder == compiler_folder_)
    return;
  compiler_folder_ = folder;
  ReleaseSymbols();
}

void ScriptCore::SetCompiledName(const OptionalText& name) {
  if (name == compiled_name_)
    return;
  compiled_name_ = name;
  ReleaseSymbols();
}

std::string ScriptCore::GetEffectiveCompilerFolder() const {
  const std::string folder = TextOf(compiler_folder_);
  return folder.empty() ? TextOf(script_folder_) : folder;
}

std::string ScriptCore::GetCompiledName() const {
  return MakeCompiledName(TextOf(script_name_), TextOf(compiled_name_));
}

std::string ScriptCore::GetCompiledPath() const {
  const std::string beside = JoinScriptPath(TextOf(script_folder_), GetCompiledName());
  if (win::GetFileAttributes(beside.c_str()) != win::INVALID_FILE_ATTRIBUTES)
    return beside;
  return JoinScriptPath(GetEffectiveCompilerFolder(), GetCompiledName());
}

std::string ScriptCore::GetSourcePath() const {
  return MakeSourcePath(TextOf(script_folder_), TextOf(script_name_));
}

IExecutor& ScriptCore::GetExecutor() {
  return external_executor_ ? *external_executor_ : own_executor_;
}

void ScriptCore::SetExternalExecutor(std::shared_ptr<IExecutor> executor) {
  external_executor_ = std::move(executor);
}

std::shared_ptr<CancelStatus> ScriptCore::GetStatus() {
  std::lock_guard guard(status_lock_);
  return status_;
}

void ScriptCore::SetStatus(std::shared_ptr<CancelStatus> status) {
  std::lock_guard guard(status_lock_);
  status_ = std::move(status);
}

void ScriptCore::SetSourceProvider(std::unique_ptr<SourceProvider> provider) {
  provider_ = std::move(provider);
}

std::shared_ptr<ScriptProgram> ScriptCore::GetProgram(bool force, bool full_compile) {
  std::shared_ptr<ScriptProgram> program = GetLoadedProgram();
  if (program && !force)
    return program;
  program = std::make_shared<ScriptProgram>();
  {
    std::lock_guard guard(program_lock_);
    program_ = program;
  }
  program->Load(*this, force, full_compile);
  return program;
}

std::shared_ptr<ScriptProgram> ScriptCore::GetLoadedProgram() {
  std::lock_guard guard(program_lock_);
  return program_;
}

void ScriptCore::ReleaseSymbols() {
  std::shared_ptr<ScriptProgram> released;
  std::lock_guard guard(program_lock_);
  released.swap(program_);
}

int32_t ScriptCore::Detect() {
  return GetProgram()->RunEntry(*this, "Detection", FunctionKind::kDetect);
}

int32_t ScriptCore::Store(const std::string& function) {
  return GetProgram()->RunEntry(*this, function, FunctionKind::kStore);
}

int32_t ScriptCore::Apply(const std::string& function) {
  return GetProgram()->RunEntry(*this, function, FunctionKind::kApply);
}

int32_t ScriptCore::Validate(const std::string& function) {
  return GetProgram()->RunEntry(*this, function, FunctionKind::kValidate);
}

int32_t ScriptCore::GetOptions() {
  return GetProgram()->CollectOptions(*this);
}

int32_t ScriptCore::CheckSyntax() {
  return GetProgram(true, false)->GetCompileResult();
}

int32_t ScriptCore::FullCompile() {
  return GetProgram(true, true)->GetCompileResult();
}

int32_t ScriptCore::DumpSymbols(const std::string& path) {
  return GetProgram()->Dump(*this, path);
}

void ScriptCore::Cancel() {
  if (std::shared_ptr<ScriptProgram> program = GetLoadedProgram())
    program->Cancel();
}

bool ScriptCore::IsFullCompiled() {
  return GetProgram()->IsFullCompiled();
}

ReferenceCounterPtr<Symbol> ScriptCore::GetSymbol(const std::string& name, bool global_only) {
  std::shared_ptr<ScriptProgram> program = GetLoadedProgram();
  SymbolTablePtr table = program ? program->GetCurrentTable() : nullptr;
  if (!table)
    return nullptr;
  return ReferenceCounterPtr<Symbol>(table->Find(name, global_only));
}

}  // namespace script
