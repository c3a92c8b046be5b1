// One name of a script: a function (with its body), a variable (with its value), an undefined
// name, or a definition still waiting in the compiled file.
#ifndef SCRIPT_SYMBOL_H_
#define SCRIPT_SYMBOL_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "script/script_value.h"
#include "shared/memory/reference_counter.h"

namespace script {

class Node;
class SymbolTable;

enum class SymbolState : int32_t {
  kInvalid = 0,
  kUndefined = 1,
  kUnloaded = 2,
  kFunction = 3,
  kVariable = 4,
};

// Function kinds, shared with the entry kinds the host runs.
enum class FunctionKind : int32_t {
  kPlain = 0,
  kDetect = 1,
  kStore = 2,
  kApply = 3,
  kValidate = 4,
};

// Counted across threads: the host may hold a symbol on any thread.
class Symbol : public ReferenceCounter<VirtualExclusiveAccess<CriticalSection>> {
 public:
  Symbol() = default;
  Symbol(const Symbol&) = delete;
  Symbol& operator=(const Symbol&) = delete;

  const std::string& GetName() const { return name_; }
  // Names and sets the state only while the symbol is still invalid.
  void SetName(const std::string& name, SymbolState state);

  // An unloaded symbol reads its definition first; it stays unloaded when that fails.
  SymbolState GetState();
  // The state as it is, without reading an unloaded definition.
  SymbolState GetStoredState();
  bool IsFunction() { return GetState() == SymbolState::kFunction; }
  bool IsVariable() { return GetState() == SymbolState::kVariable; }
  bool IsUndefined() { return GetState() == SymbolState::kUndefined; }

  // The body is shared so that a call keeps it alive even when the function is replaced
  // during its own evaluation.
  std::shared_ptr<Node> GetBody();
  FunctionKind GetFunctionKind();
  // A copy of the value; nothing when the symbol is not a variable.
  std::optional<ScriptValue> GetValue();

  void MakeUnloaded(uint32_t offset);
  // Drops any definition; `state` is invalid or undefined.
  void MakeEmpty(SymbolState state);
  uint32_t GetOffset() const { return offset_; }
  void MakeFunction(std::shared_ptr<Node> body, FunctionKind kind);
  // A function without a body yet (a name called before it is defined).
  void MakeFunctionWithoutBody();
  // False for a function, which keeps its binding; otherwise the symbol becomes a variable.
  bool SetValue(const ScriptValue& value);
  // Replaces any binding, a function's too, by the value.
  void Assign(const ScriptValue& value);

  uint32_t GetPosition() const { return position_; }

  // The owner table's full name, "::" and the name; the bare name without an owner.
  std::string GetFullName();
  SymbolTable* GetOwner();
  void SetOwner(SymbolTable* owner);
  // Called by a table going away, so that the symbol never reaches it again.
  void DetachOwner(const SymbolTable* owner);

 private:
  ~Symbol() override;

  void ClearDefinition();
  void LoadIfUnloaded();

  SymbolTable* owner_ = nullptr;
  SymbolState state_ = SymbolState::kInvalid;
  std::string name_;
  uint32_t offset_ = 0;
  std::shared_ptr<Node> body_;
  ScriptValue value_;
  FunctionKind kind_ = FunctionKind::kPlain;
  uint32_t position_ = 0;
};

}  // namespace script

#endif  // SCRIPT_SYMBOL_H_
