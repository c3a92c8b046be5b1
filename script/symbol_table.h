// The names of one scope: a hash table of symbols in chains, with a parent scope. A program's
// global table has 257 buckets, a call's or block's local table 17.
#ifndef SCRIPT_SYMBOL_TABLE_H_
#define SCRIPT_SYMBOL_TABLE_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "script/symbol.h"
#include "shared/memory/reference_counter.h"

namespace script {

class SymbolTable;

// Reads a symbol's definition from the compiled file on its first use.
class SymbolDefinitionReader {
 public:
  virtual ~SymbolDefinitionReader() = default;
  virtual bool LoadSymbol(SymbolTable& table, Symbol& symbol) = 0;
  // Keeps the compiled file open from BeginRun to EndRun, so that the reads of a run reuse it.
  virtual void BeginRun() {}
  virtual void EndRun() {}
};

struct SymbolTableEntry {
  ReferenceCounterPtr<Symbol> symbol;
  uint32_t offset = 0;
};

class SymbolTable : public ReferenceCounter<VirtualExclusiveAccess<CriticalSection>> {
 public:
  static constexpr int32_t kGlobalBuckets = 257;
  static constexpr int32_t kLocalBuckets = 17;

  // A non-empty name is made unique against the parent scope by a process-wide number; an
  // empty name becomes the next value of a second process-wide counter.
  SymbolTable(const std::string& name, SymbolTable* parent, int32_t bucket_count);
  SymbolTable(const SymbolTable&) = delete;
  SymbolTable& operator=(const SymbolTable&) = delete;

  static uint32_t Hash(std::string_view name);

  const std::string& GetName() const { return name_; }
  std::string GetFullName() const;
  SymbolTable* GetParent() const { return parent_.get(); }
  // The table without parent at the end of the parent chain.
  SymbolTable* GetOutermost();
  int32_t GetBucketCount() const { return static_cast<int32_t>(buckets_.size()); }

  // With `global_only` the outermost table alone is searched, otherwise this table and then
  // its parents outward.
  Symbol* Find(std::string_view name, bool global_only);
  // The name's symbol in the outermost table (`global_only`) or in this table alone, added as
  // undefined when missing.
  Symbol* FindOrAdd(std::string_view name, bool global_only);
  // As FindOrAdd on the outermost table; a new symbol is a function without a body.
  Symbol* FindOrAddFunction(std::string_view name);
  // Links an existing symbol at the head of its bucket's chain.
  void Link(Symbol* symbol, uint32_t offset);

  int32_t Count() const;
  // The first function without a body, or null when every function has one.
  Symbol* FindFunctionWithoutBody();
  bool AllFunctionsHaveBodies() { return FindFunctionWithoutBody() == nullptr; }

  // Every entry, bucket by bucket, each chain from its head. The visit may add symbols (those
  // added to a chain already being walked are not visited).
  void ForEachEntry(const std::function<void(int32_t bucket, SymbolTableEntry& entry)>& visit);

  bool IsFullCompiled() const { return full_compiled_; }
  void SetFullCompiled(bool full_compiled) { full_compiled_ = full_compiled; }

  void SetDefinitionReader(std::unique_ptr<SymbolDefinitionReader> reader);
  bool LoadDefinition(Symbol& symbol);
  SymbolDefinitionReader* GetDefinitionReader() const { return reader_.get(); }

 private:
  ~SymbolTable() override;

  SymbolTableEntry* FindEntry(std::string_view name);
  Symbol* Add(std::string_view name, SymbolState state);

  ReferenceCounterPtr<SymbolTable> parent_;
  std::unique_ptr<SymbolDefinitionReader> reader_;
  std::string name_;
  // Each chain's head is the back of its vector.
  std::vector<std::vector<SymbolTableEntry>> buckets_;
  bool full_compiled_ = false;
};

using SymbolTablePtr = ReferenceCounterPtr<SymbolTable>;

}  // namespace script

#endif  // SCRIPT_SYMBOL_TABLE_H_
