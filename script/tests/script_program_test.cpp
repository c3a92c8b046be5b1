// Loading, compiling and running whole scripts through the script object's core: the compiled
// symbol file, the newer-than test, entry kinds, cancellation and the symbol listing.
#include <gtest/gtest.h>
#include <pthread.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "platform/win/tests/test_machine.h"
#include "script/cancel_status.h"
#include "script/script_core.h"
#include "script/script_program.h"
#include "script/symbol_file_archive.h"
#include "script/tests/script_test_support.h"

namespace script {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps NUL bytes and \r\n pairs as they are on disk, which the byte offsets checked
// below depend on. A file that cannot be opened reads as an empty string.
std::string ReadHostFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Makes `path` later than `than` by some seconds.
void Touch(const fs::path& path, const fs::path& than, int seconds_later = 60) {
  // The new time is counted from the other file's stamp and not from the clock, so the order of
  // the two is certain however quickly they were written.
  fs::last_write_time(path, fs::last_write_time(than) + std::chrono::seconds(seconds_later));
}

// Runs `work` on a thread with 1 MB of stack, the least a host thread may have.
void RunOnSmallStack(std::function<void()> work) {
  pthread_attr_t attributes;
  ASSERT_EQ(pthread_attr_init(&attributes), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attributes, 1 << 20), 0);
  pthread_t thread;
  // The thread gets only the address of `work`, and callers capture their own locals by reference,
  // so nothing here may return before the join below.
  ASSERT_EQ(pthread_create(
                &thread, &attributes,
                [](void* argument) -> void* {
                  (*static_cast<std::function<void()>*>(argument))();
                  return nullptr;
                },
                &work),
            0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
}

// Each test gets its own machine with copies of the fixture scripts, so it may edit, age or delete
// them freely. `core` is built on `executor`, which therefore has to be declared before it.
class ScriptProgramTest : public ::testing::Test {
 protected:
  ScriptProgramTest() {
    const fs::path fixtures = fs::path(VRNL_SOURCE_DIR) / "fixtures" / "scripts";
    machine.WriteFile(scripts() / "Outlook.script", ReadHostFile(fixtures / "Outlook.script"));
    machine.WriteFile(scripts() / "lib" / "Paths.script",
                      ReadHostFile(fixtures / "lib" / "Paths.script"));
    // The core is given Windows paths while the tests reach the same files through host paths:
    // C:\Scripts here is what scripts() returns.
    core.SetScriptFolder("C:\\Scripts");
    core.SetScriptName("Outlook");
  }

  fs::path scripts() const { return machine.c() / "Scripts"; }
  fs::path compiled() const { return scripts() / "Outlook.kyvsym"; }

  win::testing::TestMachine machine;
  RecordingExecutor executor;
  ScriptCore core{executor};
};

TEST_F(ScriptProgramTest, EntriesRunByKindAndRequestTheirHost) {
  EXPECT_EQ(core.Detect(), kResultOk);
  EXPECT_EQ(core.Store("StoreOutlook"), kResultOk);
  EXPECT_EQ(core.Apply("ApplyOutlook"), kResultOk);
  EXPECT_EQ(core.Validate("ValidateOutlook"), kResultOk);
  // The recorder is not cleared between the four entries, so this one list also proves their
  // order: the first three requests come from Detect, the rest from Store, Apply and Validate in
  // turn.
  EXPECT_EQ(executor.Requests(),
            (std::vector<std::string>{
                "Detect(outlook.exe, HKCU\\Software\\Mail)",
                "Option(Outlook settings, StoreOutlook, ApplyOutlook, ValidateOutlook)",
                "DocExt(Outlook, pst)", "StoreKey(HKCU\\Software\\Mail)",
                "StoreValue(HKCU\\Software\\Mail, Profile)",
                "ApplyKey(HKCU\\Software\\Mail, HKCU\\Software\\Mail\\New)",
                "KeyExists(HKCU\\Software\\Mail, 1)"}));

  // The option pass evaluates Detection and then reports its options once more.
  executor.calls.clear();
  EXPECT_EQ(core.GetOptions(), kResultOk);
  // Detection alone raises three requests (Detect, Option, DocExt), and the second report of the
  // options adds two.
  EXPECT_EQ(executor.Requests().size(), 5u);

  // A failing host answer ends Validate with an Exit: the script reports a failure.
  executor.calls.clear();
  executor.Answer(ExecutorEvent::kKeyExists, 1);
  EXPECT_EQ(core.Validate("ValidateOutlook"), kResultFailed);
  EXPECT_EQ(executor.calls.back(), "HandleRunTimeError(8, Outlook key missing)");
}

TEST_F(ScriptProgramTest, EntryKindsAndMissingEntries) {
  // The member pointer lets one loop send a function through different entries. A null `error`
  // means that the executor must not be called at all. StoreOutlook is refused by Apply because it
  // is of another kind, while the plain Function OutlookKey may be run by Store.
  struct Case {
    const char* function;
    int32_t (ScriptCore::*run)(const std::string&);
    int32_t result;
    const char* error;
  } cases[] = {
      {"StoreOutlook", &ScriptCore::Apply, kResultFailed, "HandleRunTimeError(6, StoreOutlook)"},
      {"OutlookKey", &ScriptCore::Store, kResultOk, nullptr},
      // Running nothing is not a success.
      {"Nowhere", &ScriptCore::Store, kResultFailed, "HandleRunTimeError(4, Nowhere)"},
  };
  for (const Case& c : cases) {
    executor.calls.clear();
    EXPECT_EQ((core.*c.run)(c.function), c.result) << c.function;
    if (c.error)
      EXPECT_EQ(executor.calls.back(), c.error) << c.function;
    else
      EXPECT_TRUE(executor.calls.empty()) << c.function;
  }

  // A name without a script behind it and no name at all end alike, with no program.
  core.SetScriptName("Missing");
  EXPECT_EQ(core.Detect(), kResultNoProgram);
  core.SetScriptName(std::nullopt);
  EXPECT_EQ(core.Detect(), kResultNoProgram);
}

TEST_F(ScriptProgramTest, CompileErrorsLeaveNoProgram) {
  machine.WriteFile(scripts() / "Broken.script", "StoreFunction S() { Undefined(); }\n");
  core.SetScriptName("Broken.script");
  EXPECT_EQ(core.Store("S"), kResultNoProgram);
  // The error names the script without its extension, although the name was set with one.
  EXPECT_EQ(executor.calls, (std::vector<std::string>{"HandleSyntaxError(4, 0, Broken)"}));
  EXPECT_FALSE(fs::exists(scripts() / "Broken.kyvsym"));
  // The failed program is kept until something replaces it.
  EXPECT_EQ(core.Store("S"), kResultNoProgram);
  // Still one call after two runs: the second Store answers from the failed program and neither
  // compiles nor reports again.
  EXPECT_EQ(executor.calls.size(), 1u);
}

TEST_F(ScriptProgramTest, SymbolFileHasTheFixedHeaderAndIsReadLazily) {
  // Running any entry of a script that is not yet compiled also writes the symbol file, which is
  // what the checks below read.
  ASSERT_EQ(core.Detect(), kResultOk);
  const std::string plain = ReadHostFile(compiled());
  // The header fills 128 bytes: 48 of text, 8 of flags and numbers, the table position in 4 bytes
  // at 56, 36 zero bytes and 32 of text. The first definition follows directly.
  ASSERT_GE(plain.size(), 128u);
  EXPECT_EQ(plain.substr(0, 48), "Talvora Systems Varnell Tan Script Symbol File *");
  EXPECT_EQ(plain.substr(48, 8), std::string("\x02\x00\x03\x00\x02\x00\x00\x00", 8));
  uint32_t table_position = 0;
  std::memcpy(&table_position, plain.data() + 56, 4);
  EXPECT_EQ(plain.substr(60, 36), std::string(36, '\0'));
  EXPECT_EQ(plain.substr(96, 32), "XH XA XT XE XN *****************");
  // The explicit length keeps the closing NUL of the tag, which a string built from the bare
  // literal would lose.
  EXPECT_EQ(plain.substr(128, 5), std::string("Smbl\0", 5));
  EXPECT_EQ(plain.substr(table_position, 5), std::string("SymT\0", 5));
  // Strings carry a two-byte length in front: 7, then the seven letters of the name, nine bytes
  // together.
  EXPECT_EQ(plain.substr(table_position + 5, 9), std::string("\x07\x00Outlook", 9));
  EXPECT_FALSE(core.IsFullCompiled());
  // Every definition is self-contained: each introduces the node classes it uses by name.
  size_t introduced = 0;
  for (size_t at = plain.find("CallNode"); at != std::string::npos;
       at = plain.find("CallNode", at + 1)) {
    ++introduced;
  }
  // Were class names shared across the file, the name would occur once, and a definition read on
  // its own could not resolve it.
  EXPECT_EQ(introduced, 4u);

  // A new object reads the file instead of the source, and each definition only when used.
  RecordingExecutor second_executor;
  ScriptCore second(second_executor);
  second.SetScriptFolder("C:\\Scripts");
  second.SetScriptName("Outlook.script");
  // With both sources gone, whatever `second` finds can only come from the symbol file. Missing
  // sources do not count as newer, so the file is still accepted.
  fs::remove(scripts() / "Outlook.script");
  fs::remove(scripts() / "lib" / "Paths.script");
  EXPECT_EQ(second.GetProgram()->GetCompileResult(), kResultOk);
  EXPECT_EQ(second.GetSourceFiles().GetName(1), "C:\\Scripts\\Outlook.script");
  ReferenceCounterPtr<Symbol> store = second.GetSymbol("StoreOutlook", true);
  ASSERT_TRUE(store);
  ASSERT_TRUE(second.GetSymbol("OutlookKey", true));
  // Looking a symbol up does not read its definition. Only the run below turns this one into a
  // function, and ApplyOutlook, which is not used, stays unloaded.
  EXPECT_EQ(second.GetSymbol("StoreOutlook", true)->GetStoredState(), SymbolState::kUnloaded);
  EXPECT_EQ(second.Store("StoreOutlook"), kResultOk);
  EXPECT_EQ(second_executor.Requests().front(), "StoreKey(HKCU\\Software\\Mail)");
  EXPECT_EQ(second.GetSymbol("StoreOutlook", true)->GetStoredState(), SymbolState::kFunction);
  EXPECT_EQ(second.GetSymbol("ApplyOutlook", true)->GetStoredState(), SymbolState::kUnloaded);

  // A full compile always reads the source, marks the file and carries source positions.
  machine.WriteFile(scripts() / "Outlook.script",
                    ReadHostFile(fs::path(VRNL_SOURCE_DIR) / "fixtures/scripts/Outlook.script"));
  machine.WriteFile(scripts() / "lib" / "Paths.script",
                    ReadHostFile(fs::path(VRNL_SOURCE_DIR) / "fixtures/scripts/lib/Paths.script"));
  // The sources had to be restored first, since a full compile does not fall back on the symbol
  // file.
  EXPECT_EQ(core.FullCompile(), kResultOk);
  EXPECT_TRUE(core.IsFullCompiled());
  const std::string full = ReadHostFile(compiled());
  // The byte at 52 was 2 after the ordinary compile above.
  EXPECT_EQ(full[52], '\x03');
  EXPECT_GT(full.size(), plain.size());
}

TEST_F(ScriptProgramTest, NewerSourcesOrIncludesForceACompile) {
  ASSERT_EQ(core.Detect(), kResultOk);
  const std::string include = "C:\\Scripts\\lib\\Paths.script";
  // Source numbers start at 1 with the script itself, so the first include is number 2.
  EXPECT_EQ(core.GetSourceFiles().GetName(2), include);

  // The row with an empty path touches nothing and shows that a current file is left alone.
  struct Case {
    fs::path touched;
    bool compiles;
  } cases[] = {
      {fs::path(), false},
      {scripts() / "lib" / "Paths.script", true},
      {scripts() / "Outlook.script", true},
  };
  for (const Case& c : cases) {
    // A source that vanished cannot be newer; a missing include would fail the compile.
    machine.WriteFile(scripts() / "Marker.script", "");
    if (!c.touched.empty())
      Touch(c.touched, compiled());
    executor.calls.clear();
    // The folder ends up unset as before, but the change makes the next Detect look at the files
    // again instead of running the program already loaded.
    core.SetCompilerFolder("C:\\Other");
    core.SetCompilerFolder(std::nullopt);
    // Taken after the touch and just before the run, so that a different time afterwards can only
    // mean that the file was written anew.
    const fs::file_time_type before = fs::last_write_time(compiled());
    EXPECT_EQ(core.Detect(), kResultOk);
    EXPECT_EQ(fs::last_write_time(compiled()) != before, c.compiles) << c.touched;
    // The touched source lies 60 seconds ahead of the old compiled file, and so ahead of the one
    // just written too. Unless the compiled file is moved past it, the next row would compile
    // because of this row's source.
    if (c.compiles)
      Touch(compiled(), c.touched);
  }

  // CheckSyntax compiles even when the file is current.
  const fs::file_time_type before = fs::last_write_time(compiled());
  EXPECT_EQ(core.CheckSyntax(), kResultOk);
  EXPECT_NE(fs::last_write_time(compiled()), before);
}

TEST_F(ScriptProgramTest, SameNamedIncludesOfDifferentFoldersStayApart) {
  machine.WriteFile(scripts() / "Both.script",
                    "#include \"a\\Key.script\"\n#include \"b\\Key.script\"\n"
                    "StoreFunction S() { a = A(); b = B(); StoreKey(a); StoreKey(b); }\n");
  machine.WriteFile(scripts() / "a" / "Key.script", "Function A() { Return \"a\"; }\n");
  machine.WriteFile(scripts() / "b" / "Key.script", "Function B() { Return \"b\"; }\n");
  core.SetScriptName("Both");
  ASSERT_EQ(core.Store("S"), kResultOk);
  // The script and two includes. If files were told apart by name alone, the two Key.script would
  // merge into one and the count would be 2.
  EXPECT_EQ(core.GetSourceFiles().Count(), 3);

  // An edit of the second one, under a compiler folder of its own, is still seen.
  core.SetCompilerFolder("C:\\Compiled");
  fs::create_directories(machine.c() / "Compiled");
  // The compiled file is moved, not rebuilt, so the program has to be looked for in the compiler
  // folder while its sources stay where they were.
  fs::rename(scripts() / "Both.kyvsym", machine.c() / "Compiled" / "Both.kyvsym");
  EXPECT_EQ(core.Store("S"), kResultOk);
  const fs::file_time_type compiled_at = fs::last_write_time(machine.c() / "Compiled/Both.kyvsym");
  // Without this the loaded program would run again and the edit below would go unnoticed.
  core.ReleaseSymbols();
  machine.WriteFile(scripts() / "b" / "Key.script", "Function B() { Return \"c\"; }\n");
  Touch(scripts() / "b" / "Key.script", machine.c() / "Compiled/Both.kyvsym");
  executor.calls.clear();
  EXPECT_EQ(core.Store("S"), kResultOk);
  // The last request carries what B() returns, so "c" proves that the new text was compiled and
  // not merely that the file was rewritten.
  EXPECT_EQ(executor.Requests().back(), "StoreKey(c)");
  EXPECT_NE(fs::last_write_time(machine.c() / "Compiled/Both.kyvsym"), compiled_at);
}

TEST_F(ScriptProgramTest, UnwritableCompiledFileStillRuns) {
  core.SetCompiledName("Nowhere\\Outlook.kyvsym");
  // The syntax check fails along with the write of its symbol file, whereas an entry needs only
  // the program in memory.
  EXPECT_EQ(core.CheckSyntax(), kResultFailed);
  EXPECT_EQ(core.Store("StoreOutlook"), kResultOk);
}

TEST_F(ScriptProgramTest, DamagedSymbolFilesAreCompiledFromSource) {
  ASSERT_EQ(core.Detect(), kResultOk);
  const std::string good = ReadHostFile(compiled());
  uint32_t table_position = 0;
  std::memcpy(&table_position, good.data() + 56, 4);
  // Each row overwrites `bytes` at `offset`; an empty `bytes` cuts the file off there instead. The
  // entry count lies 14 bytes into the table, after the 5-byte tag and the 9 bytes of the name
  // Outlook.
  struct Case {
    size_t offset;
    std::string bytes;
    int32_t code;
  } cases[] = {
      {0, "X", ArchiveException::kBadFormat},
      {56, std::string(4, '\0'), ArchiveException::kBadFormat},
      {56, std::string("\xff\xff\xff\x7f", 4), ArchiveException::kBadFormat},
      {table_position, "Symt", ArchiveException::kBadFormat},
      // An entry count far beyond what the file holds.
      {table_position + 14, std::string("\xff\xff\xff\x7f", 4), ArchiveException::kBadFormat},
      {good.size() - 1, std::string(), ArchiveException::kEndOfFile},
  };
  for (const Case& c : cases) {
    // Every row starts from the good bytes, so damage does not add up. The file on disk is no help
    // here, as the Store of the row before may have replaced it.
    std::string damaged = good;
    if (c.bytes.empty())
      damaged.resize(c.offset);
    else
      damaged.replace(c.offset, c.bytes.size(), c.bytes);
    machine.WriteFile(compiled(), damaged);
    SourceFileList sources;
    // The archive is tried directly first, because the core hides the error: it compiles from
    // source and reports success.
    SymbolFileArchive archive("C:\\Scripts\\Outlook.kyvsym");
    EXPECT_FALSE(archive.LoadTable(sources)) << c.offset;
    ASSERT_TRUE(archive.GetLastError()) << c.offset;
    EXPECT_EQ(archive.GetLastError()->GetCode(), c.code) << c.offset;

    core.ReleaseSymbols();
    EXPECT_EQ(core.Store("StoreOutlook"), kResultOk) << c.offset;
  }

  // A file without a source list keeps the list the object has.
  std::string without_list = good;
  // The byte at 52 also tells whether a source list is present; zero means there is none.
  without_list[52] = '\0';
  machine.WriteFile(compiled(), without_list);
  Touch(compiled(), scripts() / "Outlook.script");
  SourceFileList kept;
  kept.Add("C:\\Kept.script");
  SymbolFileArchive archive("C:\\Scripts\\Outlook.kyvsym");
  EXPECT_TRUE(archive.LoadTable(kept));
  EXPECT_EQ(kept.Count(), 1);
  EXPECT_EQ(kept.GetName(1), "C:\\Kept.script");

  // A damaged definition leaves its symbol unloaded: neither function nor variable.
  std::string damaged = good;
  damaged.replace(128, 4, "Smbx");
  // The first definition is already renamed at this point, so the search finds the second one and
  // both end up damaged.
  damaged.replace(damaged.find("Smbl"), 4, "Smbx");
  machine.WriteFile(compiled(), damaged);
  Touch(compiled(), scripts() / "Outlook.script");
  core.ReleaseSymbols();
  executor.calls.clear();
  // The result is left unchecked. What counts is that the table loaded and the program as a whole
  // is still valid.
  core.Store("StoreOutlook");
  EXPECT_EQ(core.GetProgram()->GetCompileResult(), kResultOk);
}

TEST_F(ScriptProgramTest, ADamagedEntryDefinitionIsCompiledFromSourceOrFails) {
  ASSERT_EQ(core.Detect(), kResultOk);
  const std::vector<std::string> requests = executor.Requests();
  const std::string good = ReadHostFile(compiled());
  // The literal is split after \x00 because D and e are hex digits and would be taken into the
  // escape. The 17 bytes are the 5-byte tag, the kind, the two-byte length 9 and the name.
  const size_t chunk =
      good.find(std::string("Smbl\0\x03\x09\x00"
                            "Detection",
                            17));
  ASSERT_NE(chunk, std::string::npos);
  uint32_t table_position = 0;
  std::memcpy(&table_position, good.data() + 56, 4);
  size_t end = good.find(std::string("Smbl\0", 5), chunk + 1);
  // The definition ends where the next one begins or, if it is the last, where the table begins.
  // Its final byte, end - 1, is the function kind damaged below.
  end = end == std::string::npos || end > table_position ? table_position : end;
  const size_t body = chunk + 17;
  // One byte is changed per row, so each row reaches a different check in reading the definition:
  // its tag, kind, name, body and closing byte.
  struct Case {
    const char* what;
    size_t offset;
    char byte;
  } cases[] = {
      {"chunk tag", chunk, 'X'},
      {"symbol kind", chunk + 5, '\x09'},
      {"symbol name", chunk + 8, 'd'},
      {"class tag of the body", body, '\x00'},
      {"class name of the body", body + 6, 'X'},
      {"function kind", end - 1, '\x09'},
  };
  struct Entry {
    const char* name;
    int32_t (ScriptCore::*run)();
    size_t request_count;
  } entries[] = {{"Detect", &ScriptCore::Detect, requests.size()},
                 {"GetOptions", &ScriptCore::GetOptions, 5}};
  for (const Entry& entry : entries) {
    for (const Case& c : cases) {
      std::string damaged = good;
      damaged[c.offset] = c.byte;
      machine.WriteFile(compiled(), damaged);
      // The file must be newer than its source. Otherwise it would be compiled because of its age
      // and the damage would never be read.
      Touch(compiled(), scripts() / "Outlook.script");
      core.ReleaseSymbols();
      executor.calls.clear();
      EXPECT_EQ((core.*entry.run)(), kResultOk) << entry.name << ": " << c.what;
      // The count equals that of an undamaged run, so falling back to the source does not raise a
      // request twice.
      EXPECT_EQ(executor.Requests().size(), entry.request_count) << entry.name << ": " << c.what;
      // The compile also mends the file on disk, byte for byte, which requires that the same
      // source gives the same output every time.
      EXPECT_EQ(ReadHostFile(compiled()), good) << entry.name << ": " << c.what;
    }
  }

  // Without its source the damage cannot be mended: the entry fails.
  std::string damaged = good;
  damaged[chunk] = 'X';
  machine.WriteFile(compiled(), damaged);
  fs::remove(scripts() / "Outlook.script");
  for (const Entry& entry : entries) {
    core.ReleaseSymbols();
    executor.calls.clear();
    EXPECT_NE((core.*entry.run)(), kResultOk) << entry.name;
    EXPECT_TRUE(executor.Requests().empty()) << entry.name;
  }
}

TEST_F(ScriptProgramTest, EndlessRecursionFailsTheEntryWithARunTimeError) {
  // Each script stores a key on its way down, so the number of requests shows how deep the run
  // went before it was stopped.
  struct Case {
    const char* what;
    const char* script;
  } cases[] = {
      {"direct", "StoreFunction Down(n) { StoreKey(n); Return Down(n + \"x\"); }\n"},
      {"through nested blocks and a second function",
       "StoreFunction Down(n) { IF (TRUE) { LOCAL m = n; WHILE (TRUE) { IF (m != \"\") "
       "{ StoreKey(m); Return Up(m); } } } }\n"
       "StoreFunction Up(n) { LOCAL r = Down(n); Return r; }\n"},
      // Without the run ending at the limit, two calls per level would take for ever.
      {"twice per level", "StoreFunction Down(n) { StoreKey(n); x = Down(n); x = Down(n); }\n"},
  };
  // Every case reuses the name Deep, so the new text has to be later than the symbol file of the
  // case before or the old program would run. In the first case there is no such file yet.
  const auto write = [&](const std::string& text) {
    machine.WriteFile(scripts() / "Deep.script", text);
    if (fs::exists(scripts() / "Deep.kyvsym"))
      Touch(scripts() / "Deep.script", scripts() / "Deep.kyvsym");
  };
  core.SetScriptName("Deep");
  for (const Case& c : cases) {
    write(std::string(c.script) + "StoreFunction Entry() { Down(\"k\"); }\n");
    executor.calls.clear();
    // Starts as success so that a thread that could not be started fails the check below.
    int32_t result = kResultOk;
    RunOnSmallStack([&] { result = core.Store("Entry"); });
    EXPECT_EQ(result, kResultFailed) << c.what;
    const std::vector<std::string> requests = executor.Requests();
    ASSERT_FALSE(requests.empty()) << c.what;
    // A prefix test: rfind from position 0 can match only at the very start.
    EXPECT_EQ(requests.back().rfind("HandleRunTimeError(2, ", 0), 0u) << requests.back();
    // Every level up to the limit ran, and the error was reported once.
    EXPECT_EQ(std::count_if(requests.begin(), requests.end(),
                            [](const std::string& r) { return r.rfind("Handle", 0) == 0; }),
              1)
        << c.what;
    // Only a lower bound, so the exact limit may change without breaking the test.
    EXPECT_GE(requests.size(), 100u) << c.what;
    core.ReleaseSymbols();
  }
  // A run after the failed one starts at the outermost level again.
  write(
      "StoreFunction Count() { Step(\"k\"); }\n"
      "Function Step(n) { IF (n != \"kkk\") Step(n + \"k\"); }\n");
  executor.calls.clear();
  // Step runs with "k", "kk" and "kkk" and then stops. It makes no request, so an empty list means
  // that no error was raised either.
  EXPECT_EQ(core.Store("Count"), kResultOk);
  EXPECT_TRUE(executor.calls.empty());
}

TEST_F(ScriptProgramTest, CancelFromAnotherThreadStopsAtTheNextStatement) {
  machine.WriteFile(
      scripts() / "Loop.script",
      "StoreFunction Forever() { While (TRUE) { StoreKey(\"k\"); StoreKey(\"l\"); } }\n");
  core.SetScriptName("Loop");
  struct Cancelling : RecordingExecutor {
    ScriptCore* core = nullptr;
    int count = 0;

   protected:
    // Counts the keys stored and cancels on the third. The join makes sure the cancel has arrived
    // before the script goes on, so the stopping point does not depend on thread timing.
    EventAnswer Raise(ExecutorEvent event, const EventArguments& arguments) override {
      // Far beyond the expected stop, cancel here so that a fault cannot loop for ever.
      if (event == ExecutorEvent::kStoreKey && (++count == 3 || count > 1000))
        std::thread([this] { core->Cancel(); }).join();
      return RecordingExecutor::Raise(event, arguments);
    }
  } cancelling;
  cancelling.core = &core;
  // The executor lives on the stack, so the shared pointer gets a deleter that does nothing.
  core.SetExternalExecutor(std::shared_ptr<IExecutor>(&cancelling, [](IExecutor*) {}));
  EXPECT_EQ(core.Store("Forever"), kResultFailed);
  EXPECT_EQ(cancelling.count, 3);
  // The keys come as k, l, k. The cancel falls in the third, and the StoreKey("l") after it must
  // not run.
  EXPECT_EQ(cancelling.calls.back(), "StoreKey(k)");

  // The next run starts afresh; a status object's flag cancels it too.
  struct Status : CancelStatus {
    // The first two reads answer no and every later one yes, so the run gets under way before it
    // is cancelled.
    bool GetCancelled(bool& cancelled) override {
      cancelled = reads++ >= 2;
      return true;
    }
    void SetCancelled() override {}
    int reads = 0;
  };
  core.SetStatus(std::make_shared<Status>());
  // Starting at 100 keeps the cancel at count 3 from firing, which leaves the status object to
  // stop the loop. The bound of 110 allows at most nine more keys before it does.
  cancelling.count = 100;
  EXPECT_EQ(core.Store("Forever"), kResultFailed);
  EXPECT_LT(cancelling.count, 110);
}

TEST_F(ScriptProgramTest, DumpListsEverySymbol) {
  // No entry has run yet: the listing compiles the script itself, and the definitions are in
  // memory, so their kinds can be shown.
  EXPECT_EQ(core.DumpSymbols("C:\\Scripts\\dump.txt"), kResultOk);
  const std::string dump = ReadHostFile(scripts() / "dump.txt");
  EXPECT_NE(dump.find(" : Outlook::StoreOutlook = StoreFunction\r\n\tFunction: StoreOutlook\r\n"),
            std::string::npos)
      << dump;
  EXPECT_NE(dump.find(" : Outlook::OutlookKey = Function\r\n"), std::string::npos);
  // The folder does not exist, and a listing that cannot be written gives the same result as a
  // missing program.
  EXPECT_EQ(core.DumpSymbols("C:\\None\\dump.txt"), kResultNoProgram);

  // A program read from its compiled file lists unread definitions by their offsets.
  core.ReleaseSymbols();
  // This time the program comes from the symbol file that the first listing left behind, and
  // listing it does not load the definitions.
  ASSERT_EQ(core.DumpSymbols("C:\\Scripts\\dump.txt"), kResultOk);
  EXPECT_NE(ReadHostFile(scripts() / "dump.txt").find(" = unloaded: offset = 000000"),
            std::string::npos);
}

TEST_F(ScriptProgramTest, SymbolsAreFoundInTheLoadedProgramOnly) {
  // A lookup does not load or compile anything, so before the first entry even an existing
  // function is not found.
  EXPECT_FALSE(core.GetSymbol("StoreOutlook", true));
  core.Detect();
  ReferenceCounterPtr<Symbol> symbol = core.GetSymbol("StoreOutlook", false);
  ASSERT_TRUE(symbol);
  // The full name puts the script's name in front of the function's.
  EXPECT_EQ(symbol->GetFullName(), "Outlook::StoreOutlook");
  EXPECT_FALSE(core.GetSymbol("Nothing", true));
}

}  // namespace
}  // namespace script
