#include "script/symbol_table.h"

#include <atomic>

namespace script {
namespace {

// Process-wide numbers that make table names unique.
std::atomic<uint32_t> g_unique_name_counter{0};
std::atomic<uint32_t> g_unnamed_table_counter{0};

}  // namespace

SymbolTable::SymbolTable(const std::string& name, SymbolTable* parent, int32_t bucket_count)
    : parent_(parent), buckets_(static_cast<size_t>(bucket_count > 0 ? bucket_count : 1)) {
  if (name.empty()) {
    name_ = std::to_string(++g_unnamed_table_counter);
    return;
  }
  name_ = name;
  if (!parent)
    return;
  while (parent->Find(name_, false))
    name_ = name + std::to_string(g_unique_name_counter++);
}

SymbolTable::~SymbolTable() {
  for (auto& chain : buckets_) {
    for (auto& entry : chain)
      entry.symbol->DetachOwner(this);
  }
}

uint32_t SymbolTable::Hash(std::string_view name) {
  uint32_t sum = 0;
  const size_t whole = name.size() / 4 * 4;
  for (size_t i = 0; i < whole; i += 4) {
    sum += uint32_t{static_cast<uint8_t>(name[i])} |
           uint32_t{static_cast<uint8_t>(name[i + 1])} << 8 |
           uint32_t{static_cast<uint8_t>(name[i + 2])} << 16 |
           uint32_t{static_cast<uint8_t>(name[i + 3])} << 24;
  }
  uint32_t rest = 0;
  for (size_t i = whole; i < name.size(); ++i)
    rest |= uint32_t{static_cast<uint8_t>(name[i])} << (8 * (i - whole));
  return sum + rest;
}

std::string SymbolTable::GetFullName() const {
  if (!parent_)
    return name_;
  return parent_->GetFullName() + "::" + name_;
}

SymbolTable* SymbolTable::GetOutermost() {
  SymbolTable* table = this;
  while (table->parent_)
    table = table->parent_.get();
  return table;
}

SymbolTableEntry* SymbolTable::FindEntry(std::string_view name) {
  auto& chain = buckets_[Hash(name) % buckets_.size()];
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (it->symbol->GetName() == name)
      return &*it;
  }
  return nullptr;
}

Symbol* SymbolTable::Find(std::string_view name, bool global_only) {
  if (global_only && parent_)
    return GetOutermost()->Find(name, true);
  for (SymbolTable* table = this; table; table = table->parent_.get()) {
    if (SymbolTableEntry* entry = table->FindEntry(name))
      return entry->symbol.get();
  }
  return nullptr;
}

Symbol* SymbolTable::Add(std::string_view name, SymbolState state) {
  Symbol* symbol = new Symbol;
  symbol->SetName(std::string(name), state);
  Link(symbol, 0);
  return symbol;
}

void SymbolTable::Link(Symbol* symbol, uint32_t offset) {
  symbol->SetOwner(this);
  buckets_[Hash(symbol->GetName()) % buckets_.size()].push_back({symbol, offset});
}

Symbol* SymbolTable::FindOrAdd(std::string_view name, bool global_only) {
  SymbolTable* table = global_only ? GetOutermost() : this;
  if (SymbolTableEntry* entry = table->FindEntry(name))
    return entry->symbol.get();
  return table->Add(name, SymbolState::kUndefined);
}

Symbol* SymbolTable::FindOrAddFunction(std::string_view name) {
  SymbolTable* table = GetOutermost();
  if (SymbolTableEntry* entry = table->FindEntry(name))
    return entry->symbol.get();
  return table->Add(name, SymbolState::kFunction);
}

int32_t SymbolTable::Count() const {
  size_t count = 0;
  for (const auto& chain : buckets_)
    count += chain.size();
  return static_cast<int32_t>(count);
}

Symbol* SymbolTable::FindFunctionWithoutBody() {
  Symbol* missing = nullptr;
  ForEachEntry([&missing](int32_t, SymbolTableEntry& entry) {
    if (!missing && entry.symbol->IsFunction() && !entry.symbol->GetBody())
      missing = entry.symbol.get();
  });
  return missing;
}

void SymbolTable::ForEachEntry(
    const std::function<void(int32_t bucket, SymbolTableEntry& entry)>& visit) {
  // A visit may load a definition that adds symbols, growing the chain being walked: each entry
  // is visited as a copy, by its index, and written back.
  for (size_t bucket = 0; bucket < buckets_.size(); ++bucket) {
    for (size_t index = buckets_[bucket].size(); index-- > 0;) {
      SymbolTableEntry entry = buckets_[bucket][index];
      visit(static_cast<int32_t>(bucket), entry);
      buckets_[bucket][index] = std::move(entry);
    }
  }
}

void SymbolTable::SetDefinitionReader(std::unique_ptr<SymbolDefinitionReader> reader) {
  reader_ = std::move(reader);
}

bool SymbolTable::LoadDefinition(Symbol& symbol) {
  return reader_ && reader_->LoadSymbol(*this, symbol);
}

}  // namespace script
