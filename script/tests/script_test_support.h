// Test doubles for the script language: an executor that records every request, an
// evaluation context over one global table, and an archive in memory.
#ifndef SCRIPT_TESTS_SCRIPT_TEST_SUPPORT_H_
#define SCRIPT_TESTS_SCRIPT_TEST_SUPPORT_H_

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "script/evaluation_context.h"
#include "script/event_executor.h"
#include "script/script_archive.h"
#include "script/symbol.h"
#include "script/symbol_table.h"

namespace script {

// Records "Name(arg, arg)" per request; answers 0 (success) unless told otherwise.
class RecordingExecutor : public EventExecutor {
 public:
  std::vector<std::string> calls;
  std::map<ExecutorEvent, EventAnswer> answers;

  void Answer(ExecutorEvent event, int32_t number, TextAnswer text = std::nullopt) {
    answers[event] = EventAnswer{number, std::move(text)};
  }
  // Calls other than the debugger's position reports.
  std::vector<std::string> Requests() const {
    std::vector<std::string> requests;
    for (const auto& call : calls) {
      if (call.rfind("SendDebugInfo", 0) != 0)
        requests.push_back(call);
    }
    return requests;
  }

 protected:
  EventAnswer Raise(ExecutorEvent event, const EventArguments& arguments) override {
    std::string call = GetExecutorEventName(event);
    call += '(';
    for (size_t i = 0; i < arguments.size(); ++i) {
      if (i)
        call += ", ";
      if (auto* text = std::get_if<Text>(&arguments[i])) {
        call += *text;
      } else if (auto* number = std::get_if<int32_t>(&arguments[i])) {
        call += std::to_string(*number);
      } else {
        Symbol* symbol = std::get<Symbol*>(arguments[i]);
        call += symbol ? symbol->GetFullName() : "null";
      }
    }
    call += ')';
    calls.push_back(call);
    auto it = answers.find(event);
    return it != answers.end() ? it->second : EventAnswer{0, std::nullopt};
  }
};

class TestContext : public EvaluationContext {
 public:
  explicit TestContext(const std::string& program = "Test")
      : global(new SymbolTable(program, nullptr, SymbolTable::kGlobalBuckets)), current(global) {}

  RecordingExecutor executor;
  SymbolTablePtr global;
  SymbolTablePtr current;
  bool debugging = false;
  // Cancellation is reported from this many tests on; negative never.
  int cancel_after = -1;
  int cancellation_tests = 0;

  IExecutor& GetExecutor() override { return executor; }
  bool IsDebugging() override { return debugging; }
  std::string GetSourcePath(int32_t index) override {
    return index == 1 ? "C:\\Scripts\\Test.script" : "";
  }
  SymbolTablePtr GetCurrentTable() override { return current; }
  void SetCurrentTable(SymbolTablePtr table) override { current = table; }
  bool IsCancelled() override {
    ++cancellation_tests;
    return cancel_after >= 0 && cancellation_tests > cancel_after;
  }
};

class MemoryArchive : public ScriptArchive {
 public:
  std::vector<uint8_t> bytes;
  size_t position = 0;

  void Read(void* buffer, uint32_t count) override {
    if (bytes.size() - position < count)
      throw ArchiveException(ArchiveException::kEndOfFile, this, 38);
    std::memcpy(buffer, bytes.data() + position, count);
    position += count;
  }
  void Write(const void* buffer, uint32_t count) override {
    if (bytes.size() < position + count)
      bytes.resize(position + count);
    std::memcpy(bytes.data() + position, buffer, count);
    position += count;
  }
  int64_t Seek(int64_t distance, int origin) override {
    const int64_t base = origin == 0   ? 0
                         : origin == 1 ? static_cast<int64_t>(position)
                                       : static_cast<int64_t>(bytes.size());
    position = static_cast<size_t>(base + distance);
    ResetClassTables();
    return static_cast<int64_t>(position);
  }
  // Switches from writing to reading the same bytes from the start.
  void Rewind() {
    position = 0;
    SetLoading(true);
  }
};

}  // namespace script

#endif  // SCRIPT_TESTS_SCRIPT_TEST_SUPPORT_H_
