// A program of a self-extracting file's run list in tests: it appends its command line and
// working folder to "C:\recorder.txt"; while the named event "RecorderHold" exists and is not
// set, it then keeps running (for at most a minute), so a test can end the shell meanwhile.
#include "deploy/shell/testing/record_file.h"
#include "platform/win/error.h"
#include "platform/win/handle_table.h"
#include "platform/win/sync.h"
#include "platform/win/waitable.h"

int main() {
  extractorshell_testing::AppendRecord("recorder");
  if (win::HANDLE hold = win::OpenEvent(win::SYNCHRONIZE, win::FALSE, "RecorderHold")) {
    win::WaitForSingleObject(hold, 60000);
    win::CloseHandle(hold);
  }
  return 0;
}
