/*
 * Feeds found files to the callback and checks the text left on a child status and, joined on, in
 * its parent's text.
 */
#include "engine/executor/executor_thread_search_call_back.h"

#include <gtest/gtest.h>

#include "engine/storage/file_kyv.h"

namespace {

TEST(ExecutorThreadSearchCallBackTest, EachFoundFileBecomesTheStatusText) {
  struct Case {
    const char* folder;
    const char* name;
    const char* text;
  };
  // A root folder gets no second backslash, and a forward slash in a name becomes a backslash.
  const Case cases[] = {
      {"C:\\Docs", "notes.txt", "C:\\Docs\\notes.txt"},
      {"C:\\", "boot.ini", "C:\\boot.ini"},
      {"C:\\Docs", "sub/notes.txt", "C:\\Docs\\sub\\notes.txt"},
  };
  StatusPtr status(new Status(0, 100));
  status->SetStatusText("Processing Filters...");
  StatusPtr child = status->CreateChildStatus(true);
  // Placed between the parent's own text and the child's.
  status->SetJoinStatusText(" ");
  ExecutorThreadSearchCallBack call_back(child);
  for (const Case& c : cases) {
    call_back.OnFileFound(c.folder, FileKYV(c.name));
    EXPECT_EQ(child->GetStatusText(), c.text);
    EXPECT_EQ(status->GetStatusText(), std::string("Processing Filters... ") + c.text);
  }
}

}  // namespace
