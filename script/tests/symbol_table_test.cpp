#include "script/symbol_table.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "script/tests/script_test_support.h"

namespace script {
namespace {

TEST(SymbolTableTest, HashAddsLittleEndianWords) {
  EXPECT_EQ(SymbolTable::Hash("A"), 0x41u);
  EXPECT_EQ(SymbolTable::Hash("ABCD"), 0x44434241u);
  EXPECT_EQ(SymbolTable::Hash("ABCDEF"), 0x44434241u + 0x4645u);
  EXPECT_EQ(SymbolTable::Hash(""), 0u);
}

TEST(SymbolTableTest, ScopesSearchOutwardOrGlobalOnly) {
  SymbolTablePtr global(new SymbolTable("Outlook", nullptr, SymbolTable::kGlobalBuckets));
  SymbolTablePtr local(new SymbolTable("Backup", global.get(), SymbolTable::kLocalBuckets));
  Symbol* global_x = global->FindOrAdd("x", false);
  Symbol* local_x = local->FindOrAdd("x", false);
  EXPECT_NE(global_x, local_x);
  EXPECT_EQ(local->Find("x", false), local_x);
  EXPECT_EQ(local->Find("x", true), global_x);
  Symbol* y = local->FindOrAdd("y", true);
  EXPECT_EQ(global->Find("y", false), y);
  EXPECT_EQ(local->Find("X", false), nullptr);  // names are case-sensitive
  EXPECT_EQ(global->Count(), 2);

  global_x->Assign(ScriptValue::Integer(1));
  EXPECT_EQ(global_x->GetFullName(), "Outlook::x");
  EXPECT_EQ(local->GetFullName(), "Outlook::Backup");

  // An existing name keeps its binding when looked up as a function.
  EXPECT_EQ(local->FindOrAddFunction("x"), global_x);
  EXPECT_TRUE(global_x->IsVariable());
  Symbol* f = local->FindOrAddFunction("f");
  EXPECT_TRUE(f->IsFunction());
  EXPECT_EQ(global->FindFunctionWithoutBody(), f);
}

TEST(SymbolTableTest, LocalTableNamesAreMadeUnique) {
  SymbolTablePtr global(new SymbolTable("P", nullptr, SymbolTable::kGlobalBuckets));
  global->FindOrAddFunction("Backup");
  SymbolTablePtr first(new SymbolTable("Backup", global.get(), SymbolTable::kLocalBuckets));
  SymbolTablePtr second(new SymbolTable("Backup", global.get(), SymbolTable::kLocalBuckets));
  EXPECT_EQ(first->GetName().rfind("Backup", 0), 0u);
  EXPECT_NE(first->GetName(), "Backup");
  EXPECT_NE(first->GetName(), second->GetName());
  SymbolTablePtr fresh(new SymbolTable("Fresh", global.get(), SymbolTable::kLocalBuckets));
  EXPECT_EQ(fresh->GetName(), "Fresh");
  SymbolTablePtr unnamed1(new SymbolTable("", global.get(), SymbolTable::kLocalBuckets));
  SymbolTablePtr unnamed2(new SymbolTable("", global.get(), SymbolTable::kLocalBuckets));
  EXPECT_EQ(std::stoul(unnamed2->GetName()), std::stoul(unnamed1->GetName()) + 1);
}

// Loading a definition adds the functions it calls, here to the very chain being walked.
class CallingReader : public SymbolDefinitionReader {
 public:
  bool LoadSymbol(SymbolTable& table, Symbol& symbol) override {
    for (int i = 0; i < 64; ++i)
      table.FindOrAddFunction(symbol.GetName() + "_callee" + std::to_string(i));
    symbol.MakeFunctionWithoutBody();
    return true;
  }
};

TEST(SymbolTableTest, AVisitThatLoadsDefinitionsMayGrowTheTable) {
  SymbolTablePtr table(new SymbolTable("P", nullptr, 1));
  table->SetDefinitionReader(std::make_unique<CallingReader>());
  for (const char* name : {"first", "second"}) {
    Symbol* symbol = new Symbol;
    symbol->SetName(name, SymbolState::kUnloaded);
    symbol->MakeUnloaded(8);
    table->Link(symbol, 8);
  }
  std::vector<std::string> visited;
  table->ForEachEntry([&visited](int32_t, SymbolTableEntry& entry) {
    entry.symbol->GetState();
    visited.push_back(entry.symbol->GetName());
    entry.offset = 16;
  });
  EXPECT_EQ(visited, (std::vector<std::string>{"second", "first"}));
  EXPECT_EQ(table->Count(), 2 + 2 * 64);
  uint32_t offsets = 0;
  table->ForEachEntry([&offsets](int32_t, SymbolTableEntry& entry) { offsets += entry.offset; });
  EXPECT_EQ(offsets, 2u * 16);

  SymbolTablePtr lazy(new SymbolTable("Q", nullptr, 1));
  lazy->SetDefinitionReader(std::make_unique<CallingReader>());
  Symbol* unloaded = new Symbol;
  unloaded->SetName("only", SymbolState::kUnloaded);
  unloaded->MakeUnloaded(8);
  lazy->Link(unloaded, 8);
  Symbol* missing = lazy->FindFunctionWithoutBody();
  ASSERT_NE(missing, nullptr);
  EXPECT_EQ(missing->GetName(), "only");
}

TEST(SymbolTest, ValuesAndFunctionsAsTheHostSeesThem) {
  SymbolTablePtr global(new SymbolTable("P", nullptr, SymbolTable::kGlobalBuckets));
  Symbol* undefined = global->FindOrAdd("u", false);
  EXPECT_FALSE(undefined->GetValue());
  EXPECT_TRUE(undefined->SetValue(ScriptValue::String("text")));
  EXPECT_TRUE(undefined->IsVariable());
  EXPECT_EQ(undefined->GetValue()->GetString(), "text");

  Symbol* function = global->FindOrAddFunction("f");
  EXPECT_FALSE(function->GetValue());
  EXPECT_FALSE(function->SetValue(ScriptValue::Integer(1)));
  EXPECT_TRUE(function->IsFunction());

  // A symbol made on its own belongs to no table.
  ReferenceCounterPtr<Symbol> lone(new Symbol);
  EXPECT_EQ(lone->GetFullName(), "");
  EXPECT_FALSE(lone->GetValue());
}

TEST(SymbolTest, HostHeldSymbolOutlivesItsTable) {
  ReferenceCounterPtr<Symbol> held;
  {
    SymbolTablePtr global(new SymbolTable("Outlook", nullptr, SymbolTable::kGlobalBuckets));
    SymbolTablePtr local(new SymbolTable("Call", global.get(), SymbolTable::kLocalBuckets));
    held = local->FindOrAdd("item", false);
    held->Assign(ScriptValue::String("kept"));
    EXPECT_EQ(held->GetFullName(), "Outlook::Call::item");
  }
  EXPECT_EQ(held->GetOwner(), nullptr);
  EXPECT_EQ(held->GetFullName(), "item");
  EXPECT_EQ(held->GetValue()->GetString(), "kept");
}

TEST(ExecutorEventsTest, NamesFollowTheDispatchIdsAndDefaultsApply) {
  EXPECT_STREQ(GetExecutorEventName(ExecutorEvent::kStoreKey), "StoreKey");
  EXPECT_STREQ(GetExecutorEventName(ExecutorEvent::kRetrieveValue), "RetrieveValue");
  EXPECT_STREQ(GetExecutorEventName(ExecutorEvent::kHandleRunTimeError), "HandleRunTimeError");
  EXPECT_STREQ(GetExecutorEventName(ExecutorEvent::kNewWindowsPath), "NewWindowsPath");
  EXPECT_STREQ(GetExecutorEventName(ExecutorEvent::kSendDebugInfo), "SendDebugInfo");
  EXPECT_EQ(static_cast<int>(ExecutorEvent::kSendDebugInfo), kExecutorEventCount);
  EXPECT_STREQ(GetExecutorEventName(static_cast<ExecutorEvent>(53)), "");

  // Every request raises the event of its own name.
  RecordingExecutor executor;
  TextAnswer text;
  int32_t platform = 0;
  executor.StoreKey("k");
  executor.ApplyMappedValue("k", "v", "nk", "delims", 1, "nv");
  executor.GetPlatform(0, platform);
  executor.SystemPath(text);
  executor.EnumKey(nullptr);
  EXPECT_EQ(executor.calls,
            (std::vector<std::string>{"StoreKey(k)", "ApplyMappedValue(k, v, nk, delims, 1, nv)",
                                      "GetPlatform(0)", "SystemPath()", "EnumKey(null)"}));
  // Unanswered, a numeric event gives 1 and a text event no text.
  class Silent : public EventExecutor {
    EventAnswer Raise(ExecutorEvent, const EventArguments&) override { return {}; }
  } silent;
  EXPECT_EQ(silent.StoreKey("k"), 1);
  EXPECT_EQ(silent.GetPlatform(0, platform), 0);
  EXPECT_EQ(platform, 1);
  text = "stale";
  EXPECT_EQ(silent.Language(text), 0);
  EXPECT_FALSE(text);
}

}  // namespace
}  // namespace script
