// Script synchronisation: the script block's bytes, the source's answer from its executor's
// scripts, and the destination's comparison against a source played by the test.
#include "engine/executor/script_protocol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/executor/executor_script_state.h"
#include "engine/executor/executor_thread.h"
#include "engine/executor/executor_thread_manager.h"
#include "engine/executor/reconcile_scripts_process.h"
#include "engine/executor/script_command_block.h"
#include "engine/network/connection.h"
#include "engine/network/owned_event.h"
#include "engine/network/testing/protocol_pair.h"
#include "engine/network/testing/scripted_source.h"
#include "engine/request/option_names.h"
#include "engine/testing/engine_machine_test.h"
#include "engine/testing/recording_log.h"
#include "platform/win/tests/test_machine.h"

namespace {

// Results differ in the seconds alone; the rest is fixed at Thursday, 5 March 2026, 14:07. The day
// of the week counts from Sunday as 0, so 4 has to agree with the date for the dumped text to read
// "Thursday".
win::SYSTEMTIME Time(int second) {
  win::SYSTEMTIME time{};
  time.wYear = 2026;
  time.wMonth = 3;
  time.wDayOfWeek = 4;
  time.wDay = 5;
  time.wHour = 14;
  time.wMinute = 7;
  time.wSecond = static_cast<win::WORD>(second);
  return time;
}

TEST(ScriptCommandBlockTest, Bytes) {
  ScriptCommandBlock all(ScriptCommandBlock::kAllScriptsRequest, "");
  // A request holds its kind at byte 32, a zero at 34 and its name from byte 36. Without a name it
  // is 40 bytes long, so four bytes remain from 36 on; a name of 13 characters gives 13 + 40 = 53
  // and still has room for its terminator.
  EXPECT_EQ(all.GetSize(), 40);
  EXPECT_EQ(all.GetType(), 7);
  EXPECT_EQ(all.ReadUInt16(32), 1u);
  EXPECT_EQ(all.ReadUInt16(34), 0u);
  ScriptCommandBlock one(ScriptCommandBlock::kOneScriptRequest, "Editor.KYVSYM");
  EXPECT_EQ(one.GetSize(), 13 + 40);
  std::string name;
  ASSERT_TRUE(one.ReadName(name));
  EXPECT_EQ(name, "Editor.KYVSYM");

  ScriptInformationList none;
  // The constructor takes this iterator by reference and moves it on, so it has to be a named
  // variable.
  auto first = none.cbegin();
  ScriptCommandBlock empty(first, none.cend(), 8192);
  EXPECT_EQ(empty.GetSize(), 43);
  EXPECT_EQ(empty.GetKind(), 1);
  EXPECT_EQ(empty.GetCount(), 0u);

  ScriptInformationList scripts{{"Editor.KYVSYM", 1234, 1, Time(9), 0xCAFEF00D},
                                {"b.kyvsym", 7, 0, Time(1), 2}};
  first = scripts.cbegin();
  ScriptCommandBlock reply(first, scripts.cend(), 8192);
  // A reply without entries takes 43 bytes. Each entry adds 32 fixed bytes, its name and a
  // terminator, so two names of 13 and 8 characters give 43 + 46 + 41 = 130.
  EXPECT_EQ(reply.GetSize(), 43 + 33 + 13 + 33 + 8);
  EXPECT_EQ(reply.GetCount(), 2u);
  // The first entry starts at byte 40 with the low and high halves of the size, then the 16 byte
  // time from 48, the checksum at 64 and the name offset at 68. With offset 0 the text follows
  // directly at 72.
  EXPECT_EQ(reply.ReadUInt32(40), 1234u);
  EXPECT_EQ(reply.ReadUInt32(44), 1u);
  EXPECT_EQ(reply.ReadUInt16(48), 2026u);
  EXPECT_EQ(reply.ReadUInt16(52), 4u);  // day of week
  EXPECT_EQ(reply.ReadUInt32(64), 0xCAFEF00Du);
  EXPECT_EQ(reply.ReadUInt32(68), 0u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(reply.GetBuffer()) + 72), "Editor.KYVSYM");
  ScriptInformationList read;
  ASSERT_TRUE(reply.ReadEntries(read));
  ASSERT_EQ(read.size(), 2u);
  EXPECT_TRUE(read.front().EqualsWithTime(scripts.front()));
  // The name is held twice: in upper case, and as it was spelled for display.
  EXPECT_EQ(read.front().GetName(), "EDITOR.KYVSYM");
  EXPECT_EQ(read.front().GetDisplayName(), "Editor.KYVSYM");
  // The high half 1 and the low half 1234 make 4294967296 + 1234 = 4294968530, the number that the
  // dump prints.
  EXPECT_EQ(read.front().GetSize(), 0x1000004D2u);
  EXPECT_TRUE(read.back().EqualsWithTime(scripts.back()));

  // A reply is cut to what one block holds.
  first = scripts.cbegin();
  // The limit of 89 bytes fits the first entry exactly. The iterator is left on the first script
  // that did not fit, so a caller can continue from there with another block.
  ScriptCommandBlock part(first, scripts.cend(), 43 + 33 + 13);
  EXPECT_EQ(part.GetCount(), 1u);
  EXPECT_EQ(first->GetDisplayName(), "b.kyvsym");

  RecordingLog log(3);
  reply.Dump(&log, "p ");
  const auto lines = log.entries();
  // One line for the reply and two for each script: 1 + 2 * 2 = 5.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], std::make_pair(std::string("p script info reply - number of replies 2"), 1));
  EXPECT_EQ(lines[1], std::make_pair(std::string("script Editor.KYVSYM"), 0));
  EXPECT_EQ(lines[2].first,
            "script info = size 4294968530, last modified Thursday, March 05, 2026, 14:07:09, "
            "CRC CAFEF00D");
  EXPECT_EQ(lines[2].second, 3);
}

TEST(ScriptCommandBlockTest, MalformedRepliesAreRefused) {
  ScriptInformationList scripts{{"a.kyvsym", 1, 0, Time(1), 1}};
  auto first = scripts.cbegin();
  ScriptCommandBlock reply(first, scripts.cend(), 8192);
  ScriptInformationList read;
  ScriptCommandBlock beyond = reply;
  beyond.WriteUInt32(36, 5);  // more entries than the block holds
  EXPECT_FALSE(beyond.ReadEntries(read));
  // Emptied here so that the check after the next read speaks of that reply alone.
  read.clear();
  ScriptCommandBlock unterminated = reply;
  // The reply is 43 + 33 + 8 = 84 bytes long, so 12 are overwritten: the name, its terminator and
  // the three bytes behind it. No zero is left for the name to end at inside the block.
  std::memset(unterminated.GetBuffer() + 72, 'x', unterminated.GetSize() - 72);
  EXPECT_FALSE(unterminated.ReadEntries(read));
  EXPECT_TRUE(read.empty());
  ScriptCommandBlock far = reply;
  // This is the largest signed 32-bit number, so adding it to a position in signed 32-bit
  // arithmetic would overflow; the bounds check has to hold for that too.
  far.WriteUInt32(68, 0x7FFFFFFF);  // a name offset past the block
  EXPECT_FALSE(far.ReadEntries(read));
  ScriptCommandBlock request(ScriptCommandBlock::kAllScriptsRequest, "");
  // These four bytes are the whole name area of a nameless request, so filling them leaves the
  // name without an end.
  request.GetBuffer()[36] = 'x';
  request.GetBuffer()[37] = 'x';
  request.GetBuffer()[38] = 'x';
  request.GetBuffer()[39] = 'x';
  std::string name;
  EXPECT_FALSE(request.ReadName(name));
}

TEST(ScriptInformationTest, Equality) {
  // Each row below changes one property of this script. Letter case never matters, the time counts
  // in one comparison only, and a different size, checksum or name fails both.
  const ScriptInformation a("Editor.KYVSYM", 10, 0, Time(1), 5);
  struct Case {
    ScriptInformation other;
    bool with_time;
    bool without_time;
  } cases[] = {
      {{"editor.kyvsym", 10, 0, Time(1), 5}, true, true},
      {{"Editor.KYVSYM", 10, 0, Time(2), 5}, false, true},
      {{"Editor.KYVSYM", 11, 0, Time(1), 5}, false, false},
      {{"Editor.KYVSYM", 10, 0, Time(1), 6}, false, false},
      {{"Other.KYVSYM", 10, 0, Time(1), 5}, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(a.EqualsWithTime(c.other), c.with_time) << c.other.GetDisplayName();
    EXPECT_EQ(a.EqualsWithoutTime(c.other), c.without_time) << c.other.GetDisplayName();
  }
}

// Meant for short lists: entries beyond 8192 bytes would be dropped, because the advanced iterator
// is local and is not handed back.
ScriptCommandBlock ListReply(const ScriptInformationList& scripts) {
  auto first = scripts.cbegin();
  return ScriptCommandBlock(first, scripts.cend(), 8192);
}

class ScriptSynchronisationTest : public engine_testing::EngineMachineTest {
 protected:
  void SetUp() override {
    EngineMachineTest::SetUp();
    ASSERT_TRUE(Manager().SetStringOption(option_names::kScriptsDirectory, "C:\\Scripts", true));
    Write("Application Scripts\\Editor.script", "function Store() {}");
    Write("Application Scripts\\Editor.KYVSYM", "compiled editor");
    Write("Application Scripts\\Sheet.script", "function Store() {}");
    Write("System Scripts\\Desktop.kyvsym", "compiled desktop");
    Write("System Scripts\\readme.txt", "not a script");
    // The manager is given the address of a fixture member, so TearDown has to clear it before the
    // fixture is destroyed.
    ExecutorThreadManager::GetInstance().SetExecutorThread(&executor_);
  }
  void TearDown() override {
    ExecutorThreadManager::GetInstance().ClearExecutorThread();
    EngineMachineTest::TearDown();
  }

  void Write(const std::string& below_scripts, const std::string& text) {
    std::string relative = below_scripts;
    std::replace(relative.begin(), relative.end(), '\\', '/');
    const auto root = options_testing::HostOf("C:\\");
    ASSERT_FALSE(root.empty());
    const auto path = root / "Scripts" / relative;
    std::filesystem::create_directories(path.parent_path());
    // Binary mode keeps the file as long as its text, which the size check on "compiled editor"
    // (15 characters) relies on. The temporary stream closes at the end of the statement, so the
    // file is complete on return.
    std::ofstream(path, std::ios::binary) << text;
  }

  // Collects directly from the executor's state, without the network, as the yardstick for what
  // the protocol delivers.
  ScriptInformationList Local() {
    ScriptInformationList local;
    executor_.GetScriptState().CollectScriptInformation(local, StatusPtr(), std::string());
    return local;
  }

  static std::vector<std::string> Names(const ScriptInformationList& list) {
    std::vector<std::string> names;
    for (const ScriptInformation& entry : list)
      names.push_back(entry.GetDisplayName());
    return names;
  }

  ExecutorThread executor_{1001};
};

TEST_F(ScriptSynchronisationTest, CompiledScriptsOfBothFoldersAreCollected) {
  const ScriptInformationList local = Local();
  // The application folder comes before the system folder. The comparison test relies on this
  // order when it takes the front as the editor and the back as the desktop script.
  EXPECT_EQ(Names(local), (std::vector<std::string>{"Editor.KYVSYM", "Desktop.kyvsym"}));
  EXPECT_EQ(local.front().GetSize(), 15u);
  EXPECT_NE(local.front().GetChecksum(), 0u);
  EXPECT_EQ(executor_.GetScriptState().CountScriptFiles(), 2 * 5);
}

TEST_F(ScriptSynchronisationTest, TheSourceAnswersWithItsExecutorsScripts) {
  ProtocolPair pair;
  pair.UseServing();
  ScriptProtocol server;
  ASSERT_TRUE(server.Advertise());
  pair.UseAsking();
  // The stale entry has to disappear: two scripts are local, so keeping it would give three and
  // fail the size check.
  ScriptInformationList received{{"stale.kyvsym", 1, 0, Time(1), 1}};
  ScriptProtocol client;
  OwnedEvent done;
  NetworkCommand completion(done.Get());
  ASSERT_TRUE(client.RequestAllScripts(&completion, received));
  // The answer arrives asynchronously, so the list may be read only after this wait.
  ASSERT_TRUE(completion.Wait());
  const ScriptInformationList local = Local();
  // Checked before the loop because the loop moves the second iterator without testing for its
  // end.
  ASSERT_EQ(received.size(), local.size());
  auto b = local.begin();
  for (auto a = received.begin(); a != received.end(); ++a, ++b)
    EXPECT_TRUE(a->EqualsWithTime(*b)) << a->GetDisplayName();
  pair.UseServing();
  server.Cancel();
}

TEST_F(ScriptSynchronisationTest, ComparingAgainstTheSource) {
  ProtocolPair pair;
  ScriptedSource<ScriptCommandBlock> source(pair.Serving(), kScriptBlock);
  pair.UseAsking();
  ExecutorScriptState& state = executor_.GetScriptState();
  const ScriptInformationList local = Local();
  const ScriptInformation& editor = local.front();
  const ScriptInformation& desktop = local.back();
  const ScriptInformation later_editor(editor.GetDisplayName(),
                                       static_cast<std::uint32_t>(editor.GetSize()), 0, Time(59),
                                       editor.GetChecksum());
  const ScriptInformation lower_desktop("desktop.KYVSYM",
                                        static_cast<std::uint32_t>(desktop.GetSize()), 0,
                                        desktop.GetLastModified(), desktop.GetChecksum());
  // Scripts that match drop out of both lists. A changed script stays in both, while a source
  // without scripts leaves the two local ones in the client list.
  struct Case {
    const char* what;
    ScriptInformationList source;
    bool use_date;
    std::vector<std::string> server_left;
    std::vector<std::string> client_left;
  } cases[] = {
      {"identical", local, true, {}, {}},
      {"names in another case", {editor, lower_desktop}, true, {}, {}},
      {"another time, dates ignored", {later_editor, desktop}, false, {}, {}},
      {"another time, dates compared",
       {later_editor, desktop},
       true,
       {"Editor.KYVSYM"},
       {"Editor.KYVSYM"}},
      {"a source without scripts", {}, false, {}, {"Editor.KYVSYM", "Desktop.kyvsym"}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(Manager().SetBoolOption(option_names::kUseDateForScriptCompare, c.use_date, true));
    // The reply is queued before the process runs, so it is ready when the request comes.
    source.Answer({ListReply(c.source)});
    StatusPtr status(new Status(0, 100));
    ReconcileScriptsProcess process(&executor_, status);
    ASSERT_TRUE(process.Initialize()) << c.what;
    EXPECT_TRUE(process.Execute()) << c.what;
    process.Finish();
    // The rounds share one state, so each has to start with fresh lists: the fourth leaves the
    // editor in the server list and the fifth expects that list empty.
    EXPECT_EQ(Names(state.GetServerScripts()), c.server_left) << c.what;
    EXPECT_EQ(Names(state.GetClientScripts()), c.client_left) << c.what;
    EXPECT_EQ(process.HasDifferences(), !c.client_left.empty()) << c.what;
  }
}

TEST_F(ScriptSynchronisationTest, ErrorsEndTheExchange) {
  ProtocolPair pair;
  ScriptedSource<ScriptCommandBlock> source(pair.Serving(), kScriptBlock);
  pair.UseAsking();
  // A reply the destination cannot read, then an error reply: neither leaves it waiting.
  ScriptInformationList one{{"a.kyvsym", 1, 0, Time(1), 1}};
  ScriptCommandBlock cut = ListReply(one);
  cut.WriteUInt32(36, 9);
  ScriptCommandBlock refusal = ListReply({});
  refusal.SetErrorFlag(true);
  for (const ScriptCommandBlock& reply : {cut, refusal}) {
    source.Answer({reply});
    StatusPtr status(new Status(0, 100));
    ReconcileScriptsProcess process(&executor_, status);
    ASSERT_TRUE(process.Initialize());
    EXPECT_FALSE(process.Execute());
    process.Finish();
  }

  // The connection closes while the destination waits.
  StatusPtr status(new Status(0, 100));
  ReconcileScriptsProcess process(&executor_, status);
  ASSERT_TRUE(process.Initialize());
  std::thread closer([&] {
    // The two rounds above made the first two requests. Waiting for the third makes sure that this
    // process has already asked when the connection closes.
    source.WaitForRequests(3);
    pair.Serving().Close();
  });
  EXPECT_FALSE(process.Execute());
  // The thread uses locals by reference and must be joined before they go; destroying a joinable
  // thread would end the program.
  closer.join();
  process.Finish();
  EXPECT_EQ(status->GetErrorCode(), win::ERROR_GRACEFUL_DISCONNECT);
}

}  // namespace
