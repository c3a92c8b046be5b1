// The machine locator between two sample machines, each running the locator in a process of its
// own (locatorpeer), and its result codes in this process.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "deploy/locator/finder/locator_info_command_block.h"
#include "deploy/locator/finder/machine_record.h"
#include "deploy/locator/locator_interfaces.h"
#include "engine/network/network_globals.h"
#include "engine/network/tests/netpeer_process.h"
#include "platform/com/bstr.h"
#include "platform/com/event_sink.h"
#include "platform/com/runtime.h"
#include "platform/machine/machine_root.h"
#include "platform/machine/machine_setup.h"
#include "platform/net/machine_network.h"
#include "platform/net/winsock.h"
#include "platform/win/tests/process_threads.h"

namespace {

using network_testing::Fields;
using network_testing::Peer;

// Gives each test process a block of twenty ports, so runs side by side rarely meet. Process id
// 1234 gives 234 * 20 = 4680 and so 24680 plus the index; the highest block starts at 29980. An
// index has to stay below 20 and be used by one test only, or searches of different tests could
// answer each other.
int Port(int index) {
  return 20000 + static_cast<int>(::getpid() % 500) * 20 + index;
}

// What one peer printed: the parsed event lines, every line as it came, and the closing "done"
// line, which stays empty if the peer never printed one.
struct PeerRun {
  // Each event line's kind ("found" or "install"), index and fields.
  struct Event {
    std::string kind;
    std::string index;
    std::map<std::string, std::string> fields;
  };
  std::vector<Event> events;
  std::vector<std::string> lines;
  std::string done;
};

// Reads until ReadLine returns an empty string, so it blocks for as long as the peer keeps
// running.
PeerRun Finish(Peer& peer) {
  PeerRun run;
  for (std::string line = peer.ReadLine(); !line.empty(); line = peer.ReadLine()) {
    run.lines.push_back(line);
    if (line.rfind("event ", 0) == 0) {
      // For "event found 0 ..." the kind starts at 6, kind_end is 11 and index_end is 13, which
      // gives "found", "0" and the rest as fields. A space has to follow the index, because substr
      // throws when it is given npos.
      const std::size_t kind_end = line.find(' ', 6);
      const std::size_t index_end = line.find(' ', kind_end + 1);
      run.events.push_back({line.substr(6, kind_end - 6),
                            line.substr(kind_end + 1, index_end - kind_end - 1),
                            Fields(line.substr(index_end))});
    } else if (line.rfind("done ", 0) == 0) {
      run.done = line;
    }
  }
  return run;
}

// Two machine roots shared by the tests of a suite: A with the default system of MachineTraits, B
// with Windows 2000. The derived fixture below is a suite of its own, so gtest runs the set-up and
// tear-down again for it in the same process.
class MachineLocatorTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                     ("vrnl-locator-" + std::to_string(::getpid())));
    // The directory name depends only on the process id, so leftovers of an earlier process with
    // the same id have to go before the machines are made.
    std::filesystem::remove_all(*dir_);
    std::filesystem::create_directories(*dir_);
    machine::MachineTraits a;
    a.computer = "PC-A";
    a.user = "Ann";
    a.organization = "Acme";
    machine::CreateMachine(A(), a);
    machine::MachineTraits b;
    b.os = machine::OsVersion::kWin2000;
    b.computer = "PC-B";
    b.user = "Bob";
    b.organization = "Beta Ltd";
    machine::CreateMachine(B(), b);
    // The component is registered once in each machine. The shell sets VRNL_MACHINE for that one
    // command only, and the single quotes keep paths with spaces in one piece.
    for (const auto& root : {A(), B()}) {
      const std::string command = "VRNL_MACHINE='" + root.string() +
                                  "' '" VRNL_REGSVR32 "' /s 'Z:" VRNL_COMPONENTS_DIR
                                  "/KYVMachineLocator.dll'";
      ASSERT_EQ(std::system(command.c_str()), 0);
    }
  }
  static void TearDownTestSuite() {
    std::error_code ignored;
    std::filesystem::remove_all(*dir_, ignored);
    delete dir_;
  }

  static std::filesystem::path A() { return *dir_ / "a-xp"; }
  static std::filesystem::path B() { return *dir_ / "b-2000"; }
  // Changes the current machine of this process as a side effect and does not restore it, so a
  // test that holds an object on A must not ask for B's address.
  static std::string AddressOf(const std::filesystem::path& root) {
    machine::SetCurrentRoot(root);
    return win::net::DottedText(win::net::MachineAddress());
  }

  // B runs `b_arguments` (a wait, or what is given) and A `a_arguments`, on `port`; both runs.
  static std::pair<PeerRun, PeerRun> Meet(const std::string& a_arguments,
                                          const std::string& b_arguments,
                                          int port) {
    const std::string options = " --port " + std::to_string(port);
    // B starts first and has to print "started" before A is launched, so that A's search does not
    // begin before B is up.
    Peer b(B(), b_arguments + options, "locatorpeer");
    EXPECT_EQ(b.ReadLine(), "started");
    Peer a(A(), a_arguments + options, "locatorpeer");
    // A is read to its end before B, so B's time or linger is chosen to cover A's whole run.
    PeerRun found = Finish(a);
    PeerRun waited = Finish(b);
    return {found, waited};
  }

  static std::filesystem::path* dir_;
};

std::filesystem::path* MachineLocatorTest::dir_ = nullptr;

TEST_F(MachineLocatorTest, AFinderFindsAWaiterOnceAndTheWaiterReportsTheFinder) {
  // B answers every 50 ms for as long as A searches, here a second after it found B; A reports it
  // once and keeps it after Cancel. A's requests leave from a port of their own, and B's replies
  // reach A on the configured one.
  const auto [found, waited] =
      Meet("find 50 --count 1 --linger 1000", "wait --count 1 --linger 2000", Port(0));
  // A searches every 50 ms and lingers for 1000 ms, so about twenty rounds can bring a reply from
  // B; a single event shows that repeated replies are not reported again.
  ASSERT_EQ(found.events.size(), 1u);
  const PeerRun::Event& event = found.events[0];
  EXPECT_EQ(event.kind, "found");
  EXPECT_EQ(event.index, "0");
  EXPECT_EQ(event.fields.at("name"), "PC-B");
  EXPECT_EQ(event.fields.at("address"), AddressOf(B()));
  EXPECT_EQ(event.fields.at("company"), "Beta Ltd");
  EXPECT_EQ(event.fields.at("user"), "Bob");
  EXPECT_EQ(event.fields.at("os"), "5.0.2195.2");
  EXPECT_EQ(found.done, "done events=1 count=1");
  ASSERT_EQ(waited.events.size(), 1u);
  EXPECT_EQ(waited.events[0].kind, "found");
  EXPECT_EQ(waited.events[0].fields.at("name"), "PC-A");
  EXPECT_EQ(waited.events[0].fields.at("address"), AddressOf(A()));
  EXPECT_EQ(waited.events[0].fields.at("company"), "Acme");
  // A was created without setting `os`, so this is the default of MachineTraits, while B's 5.0
  // above comes from kWin2000.
  EXPECT_EQ(waited.events[0].fields.at("os"), "5.1.2600.2");
}

// Only the finder's side changes: A gets "install" in place of "found", while B still reports A as
// an ordinary find.
TEST_F(MachineLocatorTest, AWaiterForTheInstallerIsReportedAsNeedingIt) {
  const auto [found, waited] = Meet("find 50 --count 1", "wait-installer --count 1", Port(1));
  ASSERT_EQ(found.events.size(), 1u);
  EXPECT_EQ(found.events[0].kind, "install");
  EXPECT_EQ(found.events[0].fields.at("name"), "PC-B");
  ASSERT_EQ(waited.events.size(), 1u);
  EXPECT_EQ(waited.events[0].kind, "found");
}

// The second peer runs for 1600 ms against 800 ms for the first, so it is still there during the
// whole of A's run and silence cannot come from B having ended early.
TEST_F(MachineLocatorTest, PeersThatDoNotMatchIgnoreEachOther) {
  const struct {
    const char* name;
    std::string a;
    std::string b;
  } cases[] = {
      {"two finders", "find 50 --time 800", "find 50 --time 1600"},
      {"two waiters", "wait --time 800", "wait --time 1600"},
      {"another network version", "find 50 --time 800 --version 5", "wait --time 1600"},
  };
  // The three cases take the ports 2, 3 and 4, so a late datagram of one case cannot reach the
  // next.
  int index = 2;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [a, b] = Meet(c.a, c.b, Port(index++));
    EXPECT_EQ(a.done, "done events=0 count=0");
    EXPECT_EQ(b.done, "done events=0 count=0");
  }
}

// The case above shows that version 5 does not reach a waiter with the default version. B waits
// with the default here, so finding it proves that creating the other object put the version back.
TEST_F(MachineLocatorTest, AnotherObjectResetsTheNetworkVersionOfTheProcess) {
  const auto [found, waited] =
      Meet("find 50 --count 1 --version 5 --another 1", "wait --count 1", Port(6));
  ASSERT_EQ(found.events.size(), 1u);
  EXPECT_EQ(found.events[0].fields.at("name"), "PC-B");
}

TEST_F(MachineLocatorTest, CancelAndTheLastReleaseFromInsideAnEventDoNotHang) {
  for (const char* in_sink : {"cancel", "release"}) {
    SCOPED_TRACE(in_sink);
    const auto [found, waited] = Meet(std::string("find 50 --count 1 --in-sink ") + in_sink,
                                      "wait --count 1", Port(in_sink[0] == 'c' ? 7 : 8));
    ASSERT_EQ(found.events.size(), 1u);
    // After "release" no object is left to ask for its machines, so the peer prints -1 as the
    // count; after "cancel" the found machine is still counted.
    EXPECT_EQ(found.done, in_sink[0] == 'c' ? "done events=1 count=1" : "done events=1 count=-1");
  }
}

// The peer prints the result code in hexadecimal and then the value, where 77 is what the variable
// held before the call.
TEST_F(MachineLocatorTest, WithoutSocketsCanFindMachinesAnswers0x41AndLeavesTheValue) {
  Peer a(A(), "find 50 --no-sockets 1", "locatorpeer");
  EXPECT_EQ(a.ReadLine(), "can 41 77");
}

// The result codes of one object in this process, on machine A.
class FindKYVMachinesTest : public MachineLocatorTest {
 protected:
  void SetUp() override {
    // The root has to be set before the object is created, because the class is looked up in the
    // registration made for machine A.
    machine::SetCurrentRoot(A());
    ASSERT_EQ(win::CoInitializeEx(nullptr, win::COINIT_MULTITHREADED), win::S_OK);
    ASSERT_EQ(win::CoCreateInstance(CLSID_FindKYVMachines, nullptr, win::CLSCTX_INPROC_SERVER,
                                    IFindKYVMachines::kIid, finder_.ReleaseAndGetVoidAddressOf()),
              win::S_OK);
  }
  void TearDown() override {
    // The last reference has to go before CoUninitialize, which may unload the component's code. A
    // test that already cleared the pointer is not affected.
    finder_ = nullptr;
    win::CoUninitialize();
  }

  win::ComPtr<IFindKYVMachines> finder_;
};

TEST_F(FindKYVMachinesTest, ResultCodes) {
  EXPECT_EQ(finder_->FindMachines(0), win::E_INVALIDARG);
  EXPECT_EQ(finder_->FindMachines(-5), win::E_INVALIDARG);
  // Starts at -1 so that the 0 checked below must have been written by the call.
  int count = -1;
  EXPECT_EQ(finder_->GetMachineCount(&count), win::S_OK);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(finder_->GetMachineCount(nullptr), win::E_POINTER);
  win::ComPtr<IKYVMachine> machine;
  // No machine has been found yet, so index 0 is as much out of range as -1. GetMachine answers
  // with the locator's own code, also for a null pointer, where GetMachineCount uses E_POINTER.
  EXPECT_EQ(finder_->GetMachine(-1, machine.ReleaseAndGetAddressOf()), kLocatorBadArguments);
  EXPECT_EQ(finder_->GetMachine(0, machine.ReleaseAndGetAddressOf()), kLocatorBadArguments);
  EXPECT_EQ(finder_->GetMachine(0, nullptr), kLocatorBadArguments);
  win::LONG can = 0;
  EXPECT_EQ(finder_->CanFindMachines(&can), win::S_OK);
  EXPECT_EQ(can, 1);
  EXPECT_EQ(finder_->CanFindMachines(nullptr), win::E_POINTER);
  win::LONG value = 0;
  EXPECT_EQ(finder_->get_Port(&value), win::S_OK);
  EXPECT_EQ(value, 2763);
  EXPECT_EQ(finder_->get_NetworkVersion(&value), win::S_OK);
  EXPECT_EQ(value, 0x10000000);
  EXPECT_EQ(finder_->put_Port(Port(9)), win::S_OK);
  EXPECT_EQ(finder_->put_NetworkVersion(3), win::S_OK);
  EXPECT_EQ(finder_->WaitForMachines(), win::S_OK);
  // Port and version can be set only until the object is started. Cancel does not open them again,
  // as the refused version below shows, and the refused port leaves Port(9) in place.
  EXPECT_EQ(finder_->put_Port(Port(10)), kLocatorAccessDenied);
  EXPECT_EQ(finder_->Cancel(), win::S_OK);
  EXPECT_EQ(finder_->put_NetworkVersion(4), kLocatorAccessDenied);
  EXPECT_EQ(finder_->get_Port(&value), win::S_OK);
  EXPECT_EQ(value, Port(9));
}

TEST_F(FindKYVMachinesTest, ReleasingTheObjectEndsItsThreads) {
  // A first object is started and released before the threads are listed, so that threads which
  // outlive an object are already in `before` and are not counted as the second object's.
  ASSERT_EQ(finder_->FindMachines(50), win::S_OK);
  finder_ = nullptr;
  const std::set<std::string> before = win::testing::ProcessThreads();
  ASSERT_EQ(win::CoCreateInstance(CLSID_FindKYVMachines, nullptr, win::CLSCTX_INPROC_SERVER,
                                  IFindKYVMachines::kIid, finder_.ReleaseAndGetVoidAddressOf()),
            win::S_OK);
  ASSERT_EQ(finder_->put_Port(Port(11)), win::S_OK);
  ASSERT_EQ(finder_->FindMachines(50), win::S_OK);
  std::set<std::string> started;
  // Both inputs are sorted sets, as set_difference requires; the result is the threads that exist
  // now and were not in `before`.
  std::ranges::set_difference(win::testing::ProcessThreads(), before,
                              std::inserter(started, started.end()));
  EXPECT_EQ(started.size(), 3u);
  finder_ = nullptr;
  // A joined thread leaves the process's list a moment after its join.
  EXPECT_TRUE(win::testing::ThreadsLeave(started));
}

TEST_F(FindKYVMachinesTest, AMachinesOwnDatagramsAreDropped) {
  const int port = Port(12);
  std::mutex mutex;
  std::vector<std::string> names;
  // A plain pointer, because the finder holds the sink while it is advised; a counted reference
  // from the sink back to the finder would keep both alive.
  IFindKYVMachines* finder = finder_.Get();
  auto sink = win::EventSink::Create(
      _IFindKYVMachinesEvents::kIid, [&](win::DISPID, win::DISPPARAMS* params) {
        // The event's argument is the index of the new machine, which GetMachine turns into the
        // object that has the name.
        win::ComPtr<IKYVMachine> machine;
        finder->GetMachine(params->rgvarg[0].lVal, machine.ReleaseAndGetAddressOf());
        win::BSTR name = nullptr;
        machine->GetMachineName(&name);
        // Events can arrive on a thread of the locator while the test thread is still running, so
        // the names are shared under the lock.
        std::lock_guard lock(mutex);
        names.push_back(*win::BstrToAnsi(name));
        win::SysFreeString(name);
      });
  win::DWORD cookie = 0;
  ASSERT_EQ(win::AdviseSink(finder_.Get(), sink.Get(), _IFindKYVMachinesEvents::kIid, &cookie),
            win::S_OK);
  ASSERT_EQ(finder_->put_Port(port), win::S_OK);
  ASSERT_EQ(finder_->WaitForMachines(), win::S_OK);
  // A finder's request from this machine's own address, then B's search.
  InitializeSockets();
  // Carries 0x10000000, the default network version that ResultCodes reads back. With another
  // version the datagram would be ignored for that reason, and the test would say nothing about
  // the sender's address.
  const locator::LocatorInfoCommandBlock own(0, 0x10000000, 0, locator::MachineRecord::Local(), 0u);
  const win::SOCKET s = win::socket(win::AF_INET, win::SOCK_DGRAM, 0);
  win::sockaddr_in to{};
  to.sin_family = win::AF_INET;
  to.sin_port = win::htons(static_cast<win::u_short>(port));
  to.sin_addr.s_addr = win::inet_addr(AddressOf(A()).c_str());
  ASSERT_EQ(win::sendto(s, reinterpret_cast<const char*>(own.GetBuffer()), own.GetLength(), 0,
                        reinterpret_cast<const win::sockaddr*>(&to), sizeof to),
            own.GetLength());
  win::closesocket(s);
  // B searches only after the local datagram was sent, so that one had its chance to be reported
  // before B's.
  Peer b(B(), "find 50 --count 1 --port " + std::to_string(port), "locatorpeer");
  Finish(b);
  finder_->Cancel();
  // The sink's function refers to local variables of this test, and the finder lives on until
  // TearDown, so the sink has to be detached before they go out of scope.
  win::UnadviseSink(finder_.Get(), _IFindKYVMachinesEvents::kIid, cookie);
  std::lock_guard lock(mutex);
  EXPECT_EQ(names, std::vector<std::string>{"PC-B"});
}

}  // namespace
