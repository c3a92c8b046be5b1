// A small host of the machine locator for tests that run two machines as two processes. Runs on
// the machine root that VRNL_MACHINE names, where KYVMachineLocator is registered:
//   locatorpeer find INTERVAL | wait | wait-installer [options]
// and prints what locator_peer_run.h says. Options: --port N, --version N (put before the
// operation), --count N (end after N events), --time MS (end after this long, default 15000),
// --linger MS, --in-sink cancel|release (from inside the first event), --another 1,
// --no-sockets 1: the fields of LocatorPeerSettings.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "deploy/locator/testing/locator_peer_run.h"
#include "platform/com/runtime.h"

namespace {

bool ReadSettings(int argc, char** argv, locator_testing::LocatorPeerSettings* settings) {
  if (argc < 2)
    return false;
  settings->mode = argv[1];
  int next = 2;
  if (settings->mode == "find") {
    if (argc < 3)
      return false;
    settings->interval = std::atoi(argv[2]);
    next = 3;
  } else if (settings->mode != "wait" && settings->mode != "wait-installer") {
    return false;
  }
  for (int i = next; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    const std::string value = argv[i + 1];
    if (name == "--port") {
      settings->port = std::atoi(value.c_str());
    } else if (name == "--version") {
      settings->version = std::atoi(value.c_str());
      settings->version_set = true;
    } else if (name == "--count") {
      settings->count = std::atoi(value.c_str());
    } else if (name == "--time") {
      settings->time_ms = std::atoi(value.c_str());
    } else if (name == "--linger") {
      settings->linger_ms = std::atoi(value.c_str());
    } else if (name == "--another") {
      settings->another = value == "1";
    } else if (name == "--no-sockets") {
      settings->no_sockets = value == "1";
    } else if (name == "--in-sink") {
      settings->in_sink = value;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  locator_testing::LocatorPeerSettings settings;
  if (!ReadSettings(argc, argv, &settings)) {
    std::fprintf(stderr,
                 "usage: locatorpeer find INTERVAL|wait|wait-installer [--port N] [--version N] "
                 "[--count N] [--time MS] [--in-sink cancel|release]\n");
    return 2;
  }
  win::CoInitializeEx(nullptr, win::COINIT_MULTITHREADED);
  const int status = locator_testing::RunLocatorPeer(settings);
  win::CoUninitialize();
  return status;
}
