/*
 * Queues the files that an INF section lists and commits the queue, then checks the files that
 * arrive and the notifications sent on the way. The fixture writes the INF, opens it, gives its
 * directory id a folder and opens a queue; each test then queues a section and commits. Queuing
 * only notes the work, while the commit does the copying and reports each step to a callback. A
 * recorder passed as the callback's context logs those steps and supplies the answers when a
 * source file is missing.
 */
#include "platform/win/setup_file_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win/error.h"
#include "platform/win/tests/test_machine.h"

namespace {

// Records the notifications and answers a missing source with the queued answers in turn.
struct Recorder {
  std::vector<win::UINT> seen;
  std::vector<std::string> copied;  // targets of SPFILENOTIFY_ENDCOPY
  // Used up from the front, one for each request. When none are left the answer is to abort, so a
  // commit cannot go on asking.
  std::vector<win::UINT> media_answers;
  std::string new_path;

  // The queue takes a plain function and a context pointer, so this is static and gets its object
  // back from the context.
  static win::UINT Callback(void* context,
                            win::UINT notification,
                            win::UINT_PTR param1,
                            win::UINT_PTR param2) {
    auto* self = static_cast<Recorder*>(context);
    self->seen.push_back(notification);
    // What param1 points to depends on the notification, so it is read as FILEPATHS only for this
    // one.
    if (notification == win::SPFILENOTIFY_ENDCOPY)
      self->copied.push_back(reinterpret_cast<const win::FILEPATHS*>(param1)->Target);
    if (notification == win::SPFILENOTIFY_NEEDMEDIA) {
      win::UINT answer =
          self->media_answers.empty() ? win::FILEOP_ABORT : self->media_answers.front();
      if (!self->media_answers.empty())
        self->media_answers.erase(self->media_answers.begin());
      // For this answer param2 is the buffer that takes the new source folder, and it must be
      // filled before returning.
      if (answer == win::FILEOP_NEWPATH)
        std::strcpy(reinterpret_cast<char*>(param2), self->new_path.c_str());
      return answer;
    }
    return win::SetupDefaultQueueCallback(nullptr, notification, param1, param2);
  }
};

class SetupFileQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // "@main.dll" names a single file, which goes to the default folder; "Help" names a list
    // section with its own folder. In a list line the target comes first and the source second, so
    // original.txt is copied as renamed.txt.
    machine_.WriteFile(machine_.c() / "setup.inf",
                       "[Install]\r\nCopyFiles=@main.dll,Help\r\n"
                       "[Broken]\r\nCopyFiles=NoSuchList\r\n"
                       "[Help]\r\nguide.hlp\r\nrenamed.txt,original.txt\r\n"
                       "[DestinationDirs]\r\nDefaultDestDir=66000\r\nHelp=66000,help\r\n");
    // Already in the target folder, with a content that differs from the source, so that an
    // overwrite would show.
    machine_.WriteFile(machine_.c() / "dest" / "main.dll", "kept");
    inf_ = win::SetupOpenInfFile("C:\\setup.inf", nullptr, win::INF_STYLE_WIN4, nullptr);
    ASSERT_NE(inf_, win::INVALID_HANDLE_VALUE);
    // The INF's target folders are given through this id, so it must be set before a section is
    // queued.
    ASSERT_TRUE(win::SetupSetDirectoryId(inf_, 66000, "C:\\dest"));
    queue_ = win::SetupOpenFileQueue();
  }
  void TearDown() override {
    win::SetupCloseFileQueue(queue_);
    win::SetupCloseInfFile(inf_);
  }
  void WriteSources(const std::string& folder) const {
    for (const char* name : {"main.dll", "guide.hlp", "original.txt"})
      machine_.WriteFile(machine_.c() / folder / name, std::string("from ") + name);
  }
  std::string Read(const std::string& relative) const {
    std::ifstream in(machine_.c() / relative);
    std::stringstream text;
    text << in.rdbuf();
    return in ? text.str() : "<missing>";
  }

  win::testing::TestMachine machine_;
  win::HINF inf_ = nullptr;
  win::HSPFILEQ queue_ = nullptr;
};

TEST_F(SetupFileQueueTest, CopiesTheListedFilesKeepingThoseAlreadyThere) {
  WriteSources("src");
  ASSERT_TRUE(win::SetupInstallFilesFromInfSection(
      inf_, nullptr, queue_, "Install", "C:\\src",
      win::SP_COPY_FORCE_NOOVERWRITE | win::SP_COPY_SOURCE_ABSOLUTE));
  Recorder recorder;
  ASSERT_TRUE(win::SetupCommitFileQueue(nullptr, queue_, Recorder::Callback, &recorder));
  EXPECT_EQ(Read("dest/main.dll"), "kept");
  EXPECT_EQ(Read("dest/help/guide.hlp"), "from guide.hlp");
  EXPECT_EQ(Read("dest/help/renamed.txt"), "from original.txt");
  // main.dll is missing from the list because the existing file was kept, so no copy of it was
  // finished.
  EXPECT_EQ(recorder.copied,
            (std::vector<std::string>{"C:\\dest\\help\\guide.hlp", "C:\\dest\\help\\renamed.txt"}));
  EXPECT_EQ(recorder.seen.front(), win::SPFILENOTIFY_STARTQUEUE);
  EXPECT_EQ(recorder.seen.back(), win::SPFILENOTIFY_ENDQUEUE);
}

TEST_F(SetupFileQueueTest, AMissingSourceAsksForMedia) {
  WriteSources("elsewhere");
  ASSERT_TRUE(win::SetupInstallFilesFromInfSection(inf_, nullptr, queue_, "Install", "C:\\src",
                                                   win::SP_COPY_SOURCE_ABSOLUTE));
  struct Case {
    std::vector<win::UINT> answers;
    bool committed;
    const char* guide;
  };
  // All three cases commit the same queue, so a cancelled commit must leave its entries in place
  // for the next. The new path comes last because it copies the files, and the cases before it
  // expect guide.hlp to be missing.
  for (const Case& c : {Case{{win::FILEOP_ABORT}, false, "<missing>"},
                        Case{{win::FILEOP_RETRY, win::FILEOP_ABORT}, false, "<missing>"},
                        Case{{win::FILEOP_NEWPATH}, true, "from guide.hlp"}}) {
    Recorder recorder;
    recorder.media_answers = c.answers;
    recorder.new_path = "C:\\elsewhere";
    EXPECT_EQ(win::SetupCommitFileQueue(nullptr, queue_, Recorder::Callback, &recorder),
              c.committed);
    if (!c.committed) {
      EXPECT_EQ(win::GetLastError(), win::ERROR_CANCELLED);
      // Each answer was asked for exactly once: retry followed by abort makes two requests, abort
      // alone makes one.
      EXPECT_EQ(std::count(recorder.seen.begin(), recorder.seen.end(), win::SPFILENOTIFY_NEEDMEDIA),
                static_cast<long>(c.answers.size()));
    }
    EXPECT_EQ(Read("dest/help/guide.hlp"), c.guide);
  }
}

TEST_F(SetupFileQueueTest, TheDefaultCallbackCancelsWhenFilesAreMissing) {
  ASSERT_TRUE(win::SetupInstallFilesFromInfSection(inf_, nullptr, queue_, "Install", "C:\\src",
                                                   win::SP_COPY_SOURCE_ABSOLUTE));
  // The default callback works on this context, so it is created before the commit and released
  // only after it.
  void* context = win::SetupInitDefaultQueueCallback(nullptr);
  EXPECT_FALSE(win::SetupCommitFileQueue(nullptr, queue_, win::SetupDefaultQueueCallback, context));
  EXPECT_EQ(win::GetLastError(), win::ERROR_CANCELLED);
  win::SetupTermDefaultQueueCallback(context);
}

TEST_F(SetupFileQueueTest, AMissingFileListOrSectionQueuesNothing) {
  // The section exists, but the list it names does not. That alone is enough to refuse the whole
  // section.
  EXPECT_FALSE(win::SetupInstallFilesFromInfSection(inf_, nullptr, queue_, "Broken", "C:\\src", 0));
  EXPECT_EQ(win::GetLastError(), win::ERROR_SECTION_NOT_FOUND);
  EXPECT_FALSE(
      win::SetupInstallFilesFromInfSection(inf_, nullptr, queue_, "Nowhere", "C:\\src", 0));
  Recorder recorder;
  // Committing an empty queue succeeds, and no copy is reported, which shows that the refused
  // sections left nothing in it.
  EXPECT_TRUE(win::SetupCommitFileQueue(nullptr, queue_, Recorder::Callback, &recorder));
  EXPECT_TRUE(recorder.copied.empty());
}

}  // namespace
