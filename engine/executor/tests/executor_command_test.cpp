/*
 * Checks how executor commands are counted, run, reported and saved, with two small command
 * doubles and a storage in memory. A counting scope binds one status: the first pass turns the
 * number of commands into the status range, and a second pass with the same status runs them and
 * moves the position through that range. The counting pass must therefore come first and issue the
 * same commands. Logs and defaults are shared by all commands, so the fixture and the tests put
 * them back. The later tests write a command's undo header through an archive and then load, patch
 * or append it.
 */
#include "engine/executor/executor_command.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "engine/executor/executor_logs.h"
#include "engine/testing/memory_storage.h"
#include "engine/testing/recording_log.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/mem_file.h"

namespace {

// A store-like command: counted only, writes one block to the storage when it runs.
class StoringTestCommand : public ExecutorCommand {
 public:
  // The storage is borrowed and must outlive the command. No executor is given, so these tests
  // need none.
  explicit StoringTestCommand(Storage* storage, bool enabled = true)
      : ExecutorCommand(nullptr, enabled), storage_(storage) {}
  bool Execute() override {
    // In a counting pass this is where the command stops: IsEnabled answers false and nothing is
    // written, yet the command still adds one to the range.
    if (!IsEnabled())
      return false;
    // The message must be set before ReportResult, which writes it to the log.
    SetMessage("stored");
    storage_->WriteString("data");
    ReportResult(true);
    return true;
  }

 private:
  Storage* storage_;
};

// An existence-like command: runs in counting passes too.
class QueryTestCommand : public ExecutorReturnStringCommand {
 public:
  // Built with the same enabled flag as the storing command; the different base class is what
  // keeps it enabled while counting.
  QueryTestCommand() : ExecutorReturnStringCommand(nullptr, true) {}
  bool Execute() override {
    if (!IsEnabled())
      return false;
    SetResult("answer");
    return true;
  }
};

class ExecutorCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The logs are registered as plain pointers to members of this fixture, so TearDown has to
    // take them out again before the members are destroyed.
    ExecutorLogs::SetLog(ExecutorLogs::kDebugLog, &debug_log_);
    ExecutorLogs::SetLog(ExecutorLogs::kTreeLog, &tree_log_);
    ExecutorLogs::SetLog(ExecutorLogs::kEventLog, &event_log_);
    ASSERT_TRUE(storage_.Create());
  }
  void TearDown() override {
    for (auto kind : {ExecutorLogs::kDebugLog, ExecutorLogs::kTreeLog, ExecutorLogs::kEventLog})
      ExecutorLogs::SetLog(kind, nullptr);
    // Lets go of a status that a test may have left as the default, so the next test does not
    // start with it.
    ExecutorCommand::SetDefaultStatus(nullptr);
  }

  // Runs five store commands and two queries, as one script run would.
  void RunScript(std::vector<std::string>* results) {
    // The answer of Execute is not checked here because it depends on the pass: false while
    // counting, true while executing. Each command lives for one turn of the loop.
    for (int i = 0; i < 5; ++i) {
      StoringTestCommand command(&storage_);
      command.Execute();
    }
    for (int i = 0; i < 2; ++i) {
      QueryTestCommand query;
      // A query has to succeed in both passes, because a script may branch on its answer and so
      // decide which commands follow.
      EXPECT_TRUE(query.Execute());
      results->push_back(query.GetResult());
    }
  }

  RecordingLog debug_log_;
  RecordingLog tree_log_;
  RecordingLog event_log_;
  MemoryStorage storage_;
};

TEST_F(ExecutorCommandTest, CountingPassCountsEveryCommandAndStoresNothing) {
  StatusPtr status(new Status(0, 100));
  std::vector<std::string> results;
  {
    // False makes this a counting pass. For its lifetime the scope makes the status the default
    // one and also hands it to the storage.
    CommandCountingScope scope(status, false, &storage_);
    EXPECT_EQ(storage_.GetStatus().get(), status.get());
    EXPECT_EQ(ExecutorCommand::GetDefaultStatus().get(), status.get());
    // Direct log calls are silenced while counting too, not just those made by commands.
    ExecutorLogs::WriteTree("hidden", 0);
    RunScript(&results);
  }
  EXPECT_EQ(status->GetMinRange(), 0);
  // The upper end of 100 is replaced by the count: five store commands and two queries give 7.
  EXPECT_EQ(status->GetMaxRange(), 7);
  EXPECT_EQ(results, (std::vector<std::string>{"answer", "answer"}));
  EXPECT_TRUE(storage_.GetData().empty());
  EXPECT_TRUE(debug_log_.lines().empty());
  EXPECT_TRUE(tree_log_.lines().empty());
  EXPECT_TRUE(event_log_.lines().empty());
  // The end of the scope takes the status out again as the default.
  EXPECT_NE(ExecutorCommand::GetDefaultStatus().get(), status.get());

  // The executing pass over the counted range runs the store commands and advances one step each.
  {
    CommandCountingScope scope(status, true, &storage_);
    RunScript(&results);
  }
  // All seven commands advance the position, but the debug log below gets five entries, since only
  // the store commands report a result.
  EXPECT_EQ(status->GetPosition(), 7);
  EXPECT_FALSE(storage_.GetData().empty());
  EXPECT_EQ(debug_log_.entries().size(), 5u);
  // A reported success is logged at level 1; a failure is logged at level 0, as a later test
  // shows.
  EXPECT_EQ(debug_log_.entries().front(), std::make_pair(std::string("stored"), 1));
}

TEST_F(ExecutorCommandTest, DisabledOrOutsideStatusCommandsCountNothing) {
  StatusPtr status(new Status(0, 100));
  {
    CommandCountingScope scope(status, false, nullptr);
    StoringTestCommand disabled(&storage_, false);
    EXPECT_FALSE(disabled.Execute());
    StoringTestCommand given(&storage_);
    // The command is built with the scope's status in force and gets its own only now, yet it is
    // not counted. The count thus depends on the status it ends up with.
    given.SetStatus(StatusPtr(new Status(0, 1)));
  }
  // Counting set the upper end from 100 to 0, and neither command raised it.
  EXPECT_EQ(status->GetMaxRange(), 0);
  {
    CommandCountingScope scope(status, true, nullptr);
    StoringTestCommand given(&storage_);
    given.SetStatus(StatusPtr(new Status(0, 1)));
    // In the executing pass such a command does run; it just does not move the position of the
    // scope's status, which stays at 0.
    EXPECT_TRUE(given.Execute());
  }
  EXPECT_EQ(status->GetPosition(), 0);
}

// The counting state belongs to the thread: a counting pass on one thread leaves the commands of
// another enabled.
TEST_F(ExecutorCommandTest, CountingPassOfAnotherThreadLeavesCommandsEnabled) {
  StatusPtr status(new Status(0, 100));
  CommandCountingScope scope(status, false, nullptr);
  StoringTestCommand here(&storage_);
  EXPECT_FALSE(here.IsEnabled());
  // Starts as false, so only the other thread can make the check below succeed.
  bool enabled_there = false;
  std::thread other([&] {
    StoringTestCommand there(&storage_);
    enabled_there = there.IsEnabled();
    // The silencing of the logs is per thread as well: this line arrives although the first thread
    // is still counting.
    ExecutorLogs::WriteDebug("from another thread", 0);
  });
  // The join must come before the checks, which read the flag and the log that the other thread
  // wrote.
  other.join();
  EXPECT_TRUE(enabled_there);
  EXPECT_EQ(debug_log_.lines(), std::vector<std::string>{"from another thread"});
}

TEST_F(ExecutorCommandTest, CountedOnlyDefaultEnablesBaseCommandsInCountingPass) {
  // This default outlives the test, so it is set back to true at the end; otherwise later counting
  // tests would find store commands enabled.
  ExecutorCommand::SetCountedOnlyDefault(false);
  {
    CommandCountingScope scope(StatusPtr(new Status(0, 100)), false, nullptr);
    StoringTestCommand command(&storage_);
    EXPECT_TRUE(command.IsEnabled());
  }
  ExecutorCommand::SetCountedOnlyDefault(true);
}

TEST_F(ExecutorCommandTest, ReportResultOfFailedStepCancelsItAndWritesEventLog) {
  StoringTestCommand command(&storage_);
  command.SetMessage("failed to store");
  StatusPtr step = command.GetStatus();
  // An error code on the step is what makes it a failed one when the result is reported.
  step->SetErrorCode(5);
  command.ReportResult(false);
  EXPECT_TRUE(step->IsCancelled());
  EXPECT_EQ(event_log_.entries(),
            (std::vector<std::pair<std::string, int>>{{"failed to store", 0}}));
  EXPECT_EQ(debug_log_.entries(),
            (std::vector<std::pair<std::string, int>>{{"failed to store", 0}}));
}

TEST_F(ExecutorCommandTest, NullDefaultStatusBecomesFreshStatus) {
  // Null is accepted and means no default: the next GetDefaultStatus answers a new status with the
  // range 0 to 100.
  ExecutorCommand::SetDefaultStatus(nullptr);
  StatusPtr status = ExecutorCommand::GetDefaultStatus();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->GetMinRange(), 0);
  EXPECT_EQ(status->GetMaxRange(), 100);
}

// Reads from the start and leaves the position at the end of the file, so a caller that goes on
// with the file has to set the position itself. An archive still open on the file must be flushed
// first.
std::vector<std::uint8_t> FileBytes(mfc::CMemFile& file) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file.GetLength()));
  file.SeekToBegin();
  file.Read(bytes.data(), static_cast<win::UINT>(bytes.size()));
  return bytes;
}

TEST_F(ExecutorCommandTest, UndoHeaderBytes) {
  mfc::CMemFile file;
  // Three bytes ahead of the header make its position 3, which a field wrongly left at 0 could not
  // match.
  const std::uint8_t prefix[3] = {0xAA, 0xBB, 0xCC};
  file.Write(prefix, 3);
  ExecutorCommand command;
  command.SetMessage("Hi");
  {
    // The inner block closes the archive, so that all bytes have reached the file before they are
    // compared.
    mfc::CArchive archive(&file, mfc::CArchive::store);
    command.Serialize(archive);
  }
  EXPECT_EQ(command.GetHeaderPosition(), 3);
  EXPECT_EQ(command.GetStartPosition(), 3);
  // Each position takes eight bytes, lowest byte first. The message is a length byte and its
  // characters. The header is 8 + 8 + 8 + 3 + 1 = 28 bytes long, 31 with the prefix.
  const std::vector<std::uint8_t> expected = {
      0xAA, 0xBB, 0xCC,                                // before the header
      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // first link: unset
      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // second link: unset
      0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // start = header position
      0x02, 'H',  'i',                                 // message
      0x01};                                           // enabled
  EXPECT_EQ(FileBytes(file), expected);

  file.SeekToBegin();
  mfc::CArchive loading(&file, mfc::CArchive::load);
  std::uint8_t skipped[3];
  // The prefix is skipped through the archive and not by moving the file, since the archive reads
  // ahead in its own buffer.
  loading.Read(skipped, 3);
  // Built as disabled, so the enabled state checked below must have come from the loaded bytes.
  ExecutorCommand loaded(false);
  loaded.Serialize(loading);
  EXPECT_EQ(loaded.GetStartPosition(), 3);
  EXPECT_EQ(loaded.GetFirstLinkPosition(), ExecutorCommand::kUnsetPosition);
  // Loading restores the start position but not the header position, which stays unset.
  EXPECT_EQ(loaded.GetHeaderPosition(), ExecutorCommand::kUnsetPosition);
  EXPECT_EQ(loaded.GetMessage(), "Hi");
  EXPECT_TRUE(loaded.IsEnabled());
}

TEST_F(ExecutorCommandTest, LinkUndoRecordPatchesHeaderInPlace) {
  mfc::CMemFile file;
  ExecutorCommand parent;
  ExecutorCommand child;
  // The child's start position is what gets written into the parent's links; 0x1234 is stored as
  // the bytes 34 12 and six zeros.
  child.SetStartPosition(0x1234);
  std::vector<std::uint8_t> before;
  {
    mfc::CArchive archive(&file, mfc::CArchive::store);
    parent.Serialize(archive);
    // One byte after the header makes the patch go back in the file, and shows whether it damages
    // what follows.
    archive << static_cast<win::BYTE>(0x77);
    archive.Flush();
    before = FileBytes(file);
    file.SeekToEnd();
    EXPECT_TRUE(parent.LinkUndoRecord(archive, &child, true));
    // After patching, the position is back at the end, so later writes append and do not overwrite
    // the header.
    EXPECT_EQ(file.GetPosition(), before.size());
    // The last argument chooses between the two links; after both calls the first 16 bytes hold
    // the child's position twice.
    EXPECT_TRUE(parent.LinkUndoRecord(archive, &child, false));
  }
  std::vector<std::uint8_t> after = FileBytes(file);
  ASSERT_EQ(after.size(), before.size());
  const std::uint8_t link[8] = {0x34, 0x12, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(after.data(), link, 8), 0);
  EXPECT_EQ(std::memcmp(after.data() + 8, link, 8), 0);
  // The start position, message, enabled byte and the extra byte must be unchanged.
  EXPECT_TRUE(std::equal(after.begin() + 16, after.end(), before.begin() + 16));

  // A loading archive changes nothing.
  file.SeekToBegin();
  mfc::CArchive loading(&file, mfc::CArchive::load);
  ExecutorCommand other;
  EXPECT_FALSE(parent.LinkUndoRecord(loading, &other, false));
  EXPECT_EQ(parent.GetFirstLinkPosition(), 0x1234);
}

TEST_F(ExecutorCommandTest, LinkUndoRecordWithoutOtherStoresHeaderAgain) {
  mfc::CMemFile file;
  ExecutorCommand command;
  mfc::CArchive archive(&file, mfc::CArchive::store);
  command.Serialize(archive);
  // Taken without a Flush, so Serialize itself must already have put the header into the file; a
  // length of 0 here would fail the check on the doubled size.
  const auto first_size = file.GetLength();
  EXPECT_TRUE(command.LinkUndoRecord(archive, nullptr, false));
  archive.Flush();
  EXPECT_EQ(file.GetLength(), 2 * first_size);
  // The header position moves to the second copy, while the start position stays at 0, where the
  // command was first stored.
  EXPECT_EQ(command.GetHeaderPosition(), static_cast<std::int64_t>(first_size));
  EXPECT_EQ(command.GetStartPosition(), 0);
}

}  // namespace
