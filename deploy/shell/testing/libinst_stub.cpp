// The library installer as the self-extracting shell meets it in tests: it notes its start in
// "C:\recorder.txt", holds while a test asks it to, tells the shell it is done through the setup
// library's SignalCompletion and keeps running until the named event "LibInstallerStubRelease"
// is set (or a minute has passed).
#include <cstdio>

#include "deploy/shell/testing/record_file.h"
#include "platform/win/handle_table.h"
#include "platform/win/library.h"
#include "platform/win/process.h"
#include "platform/win/sync.h"
#include "platform/win/waitable.h"

int main() {
  win::HANDLE release = win::CreateEvent(nullptr, win::TRUE, win::FALSE, "LibInstallerStubRelease");
  extractorshell_testing::AppendRecord("installer");
  extractorshell_testing::HoldIfAsked("installer");
  win::HMODULE library = win::LoadLibrary(VRNL_SETUP_LIBRARY);
  auto signal = library
                    ? reinterpret_cast<int (*)()>(win::GetProcAddress(library, "SignalCompletion"))
                    : nullptr;
  if (!signal || signal() != 1) {
    std::fprintf(stderr, "SignalCompletion could not be called\n");
    return 2;
  }
  win::WaitForSingleObject(release, 60000);
  win::CloseHandle(release);
  return 0;
}
