#include "script/symbol.h"

#include "script/nodes/node.h"
#include "script/symbol_table.h"

namespace script {

Symbol::~Symbol() = default;

void Symbol::SetName(const std::string& name, SymbolState state) {
  AutoExclusiveAccess guard(GetLock());
  if (state_ != SymbolState::kInvalid)
    return;
  name_ = name;
  state_ = state;
}

void Symbol::LoadIfUnloaded() {
  if (state_ != SymbolState::kUnloaded)
    return;
  if (owner_)
    owner_->LoadDefinition(*this);
}

SymbolState Symbol::GetState() {
  AutoExclusiveAccess guard(GetLock());
  LoadIfUnloaded();
  return state_;
}

SymbolState Symbol::GetStoredState() {
  AutoExclusiveAccess guard(GetLock());
  return state_;
}

std::shared_ptr<Node> Symbol::GetBody() {
  AutoExclusiveAccess guard(GetLock());
  LoadIfUnloaded();
  return state_ == SymbolState::kFunction ? body_ : nullptr;
}

FunctionKind Symbol::GetFunctionKind() {
  AutoExclusiveAccess guard(GetLock());
  LoadIfUnloaded();
  return kind_;
}

std::optional<ScriptValue> Symbol::GetValue() {
  AutoExclusiveAccess guard(GetLock());
  LoadIfUnloaded();
  if (state_ != SymbolState::kVariable)
    return std::nullopt;
  return value_;
}

void Symbol::ClearDefinition() {
  body_.reset();
  value_ = ScriptValue();
  offset_ = 0;
}

void Symbol::MakeUnloaded(uint32_t offset) {
  AutoExclusiveAccess guard(GetLock());
  ClearDefinition();
  state_ = SymbolState::kUnloaded;
  offset_ = offset;
}

void Symbol::MakeEmpty(SymbolState state) {
  AutoExclusiveAccess guard(GetLock());
  ClearDefinition();
  state_ = state;
}

void Symbol::MakeFunction(std::shared_ptr<Node> body, FunctionKind kind) {
  AutoExclusiveAccess guard(GetLock());
  ClearDefinition();
  state_ = SymbolState::kFunction;
  body_ = std::move(body);
  kind_ = kind;
}

void Symbol::MakeFunctionWithoutBody() {
  MakeFunction(nullptr, FunctionKind::kPlain);
}

bool Symbol::SetValue(const ScriptValue& value) {
  AutoExclusiveAccess guard(GetLock());
  if (GetState() == SymbolState::kFunction)
    return false;
  Assign(value);
  return true;
}

void Symbol::Assign(const ScriptValue& value) {
  AutoExclusiveAccess guard(GetLock());
  ClearDefinition();
  state_ = SymbolState::kVariable;
  value_ = value;
  value_.SetCompletion(CompletionState::kNormal);
}

std::string Symbol::GetFullName() {
  AutoExclusiveAccess guard(GetLock());
  if (!owner_)
    return name_;
  return owner_->GetFullName() + "::" + name_;
}

SymbolTable* Symbol::GetOwner() {
  AutoExclusiveAccess guard(GetLock());
  return owner_;
}

void Symbol::SetOwner(SymbolTable* owner) {
  AutoExclusiveAccess guard(GetLock());
  owner_ = owner;
}

void Symbol::DetachOwner(const SymbolTable* owner) {
  AutoExclusiveAccess guard(GetLock());
  if (owner_ == owner)
    owner_ = nullptr;
}

}  // namespace script
