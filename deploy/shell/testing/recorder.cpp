// A program of a self-extracting file's run list in tests, and the setup program the remote
// installer starts in tests: it appends its command line, working folder and the shell's resume
// command to "C:\\recorder.txt", and holds while a test asks it to (so the test can end the shell
// meanwhile). When VRNL_RECORDER_DISCOVERY holds "PORT VERSION", it then answers discovery on
// that port and network version through the machine locator, as the server it stands in for does
// once started, until one finder heard it and half a second more (30 seconds at most), printing
// what locator_peer_run.h says.
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "deploy/locator/testing/locator_peer_run.h"
#include "deploy/shell/testing/record_file.h"
#include "platform/com/runtime.h"

namespace {

// The discovery the environment asks to answer; none when it asks for none.
std::optional<locator_testing::LocatorPeerSettings> DiscoveryToAnswer() {
  const char* asked = std::getenv("VRNL_RECORDER_DISCOVERY");
  int port = 0;
  int version = 0;
  if (!asked || std::sscanf(asked, "%d %i", &port, &version) != 2)
    return std::nullopt;
  locator_testing::LocatorPeerSettings settings;
  settings.mode = "wait";
  settings.port = port;
  settings.version = version;
  settings.version_set = true;
  settings.count = 1;
  settings.time_ms = 30000;
  settings.linger_ms = 500;
  return settings;
}

}  // namespace

int main() {
  extractorshell_testing::AppendRecord("recorder");
  extractorshell_testing::HoldIfAsked("recorder");
  const std::optional<locator_testing::LocatorPeerSettings> discovery = DiscoveryToAnswer();
  if (!discovery)
    return 0;
  win::CoInitializeEx(nullptr, win::COINIT_MULTITHREADED);
  const int status = locator_testing::RunLocatorPeer(*discovery);
  win::CoUninitialize();
  return status;
}
