// A Real-Time migration whose source lists a name the destination must not map: the connection
// runs through a relay that turns one file's name into "..\..\x.txt" on its way from source-xp
// to dest-xp. The rest of the folder arrives, the name is reported and the run fails.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/testing/sample_machines.h"
#include "tools/kyvengine/tests/engine_process.h"
#include "tools/kyvengine/tests/migrated_state.h"
#include "tools/kyvengine/tests/program_run.h"

namespace {

namespace fs = std::filesystem;
using engine_testing::DriveCPath;
using kyvengine_testing::ReadHostFile;

constexpr char kFolder[] = "C:\\Documents and Settings\\Ann\\Desktop\\Reports";
constexpr char kPlanted[] = "planted.txt";
// Both names are 11 characters, so the swap shifts no byte of the stream. Appended to kFolder, the
// two ".." steps climb over Reports and Desktop, so the name would land at Ann\x.txt, which the
// test checks at its end.
constexpr char kRefused[] = "..\\..\\x.txt";  // of the planted name's length
constexpr char kRelayAddress[] = "127.0.0.254";

// Takes dotted IPv4 text and a port in host byte order. Port 0 leaves the choice of a free port to
// the system when the address is bound.
sockaddr_in SocketAddress(const std::string& address, int port) {
  sockaddr_in result{};
  result.sin_family = AF_INET;
  result.sin_port = htons(static_cast<std::uint16_t>(port));
  inet_pton(AF_INET, address.c_str(), &result.sin_addr);
  return result;
}

// Accepts connections on `listen_address`:`port` and relays each to `target`:`port` from
// `from_address`, replacing `planted` by `replacement` (of its length) in what the target sends.
class RewritingRelay {
 public:
  RewritingRelay(const std::string& listen_address,
                 const std::string& target,
                 const std::string& from_address,
                 int port)
      : target_(SocketAddress(target, port)), from_(SocketAddress(from_address, 0)) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    const int yes = 1;
    // Lets the bind succeed while earlier connections on this port still linger in TIME_WAIT.
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    const sockaddr_in address = SocketAddress(listen_address, port);
    listening_ =
        bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        listen(listener_, 4) == 0;
    // Started last, when the addresses and the listener are set, because the thread uses them at
    // once. If listening failed there is no thread, which is why the destructor asks joinable().
    if (listening_)
      accepting_ = std::thread([this] { Accept(); });
  }
  RewritingRelay(const RewritingRelay&) = delete;
  RewritingRelay& operator=(const RewritingRelay&) = delete;
  // The order matters: the accepting thread is the one that appends to relays_, so it must be
  // joined before the loop walks that vector without a lock. The listener is closed once nothing
  // polls it.
  ~RewritingRelay() {
    stop_ = true;
    if (accepting_.joinable())
      accepting_.join();
    for (std::thread& relay : relays_)
      relay.join();
    close(listener_);
  }

  bool IsListening() const { return listening_; }
  int Replacements() const { return replacements_; }

 private:
  void Accept() {
    while (!stop_) {
      pollfd ready{listener_, POLLIN, 0};
      // The 100 ms limit lets the loop notice stop_ even when nobody connects.
      if (poll(&ready, 1, 100) <= 0)
        continue;
      const int near = accept(listener_, nullptr, nullptr);
      if (near < 0)
        continue;
      const int far = socket(AF_INET, SOCK_STREAM, 0);
      // Binding to from_ before connecting makes the source see the destination's address as its
      // peer instead of the relay's own.
      if (bind(far, reinterpret_cast<const sockaddr*>(&from_), sizeof from_) != 0 ||
          connect(far, reinterpret_cast<const sockaddr*>(&target_), sizeof target_) != 0) {
        close(far);
        close(near);
        continue;
      }
      // From here the relay thread owns both sockets and closes them when it ends.
      relays_.emplace_back([this, near, far] { Relay(near, far); });
    }
  }

  // Bytes from the target wait while their end could begin the planted name, at most until the
  // connection is quiet for a moment.
  void Relay(int near, int far) {
    const std::string planted = kPlanted;
    std::string held;
    char buffer[65536];
    bool open = true;
    while (open && !stop_) {
      pollfd ready[2] = {{near, POLLIN, 0}, {far, POLLIN, 0}};
      const int count = poll(ready, 2, 50);
      // After 50 ms of silence the held bytes go out even if they could begin the name. Otherwise
      // a message that happens to end in "p" would stay here while both ends wait for each other.
      if (count == 0) {
        open = SendAll(near, held);
        held.clear();
        continue;
      }
      if (count < 0)
        break;
      // Any event counts, a hang-up or an error too: recv then returns 0 or less, which ends the
      // loop.
      if (ready[0].revents) {
        const ssize_t read = recv(near, buffer, sizeof buffer, 0);
        open = read > 0 && SendAll(far, std::string(buffer, static_cast<std::size_t>(read)));
      }
      if (open && ready[1].revents) {
        const ssize_t read = recv(far, buffer, sizeof buffer, 0);
        open = read > 0;
        if (open) {
          held.append(buffer, static_cast<std::size_t>(read));
          // The search resumes at the replacement, which does not contain the planted name, so the
          // loop ends.
          for (std::size_t at = held.find(planted); at != std::string::npos;
               at = held.find(planted, at)) {
            held.replace(at, planted.size(), kRefused);
            ++replacements_;
          }
          // Finds the longest end of held that is also a beginning of the planted name, at most 10
          // characters since whole names are already replaced. If held ends in "plan", keep falls
          // from 10 to 4: what precedes is sent, and "plan" waits for a following "ted.txt".
          std::size_t keep = std::min(held.size(), planted.size() - 1);
          while (keep > 0 && held.compare(held.size() - keep, keep, planted, 0, keep) != 0)
            --keep;
          open = SendAll(near, held.substr(0, held.size() - keep));
          held.erase(0, held.size() - keep);
        }
      }
    }
    // A tail still held when the far side closes belongs to the stream and is passed on before
    // both sockets close, which tells the other side of the end.
    SendAll(near, held);
    close(near);
    close(far);
  }

  // Repeats because send may take just a part of the bytes. MSG_NOSIGNAL turns a write to a closed
  // connection into an error return; without it SIGPIPE would end the test process. Empty input
  // sends nothing and succeeds.
  static bool SendAll(int socket, const std::string& bytes) {
    for (std::size_t sent = 0; sent < bytes.size();) {
      const ssize_t now = send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (now <= 0)
        return false;
      sent += static_cast<std::size_t>(now);
    }
    return true;
  }

  sockaddr_in target_;
  sockaddr_in from_;
  int listener_ = -1;
  bool listening_ = false;
  std::atomic<bool> stop_ = false;
  // Counted on the relay threads and read by the test's thread, hence atomic.
  std::atomic<int> replacements_ = 0;
  std::thread accepting_;
  std::vector<std::thread> relays_;
};

class RealTimeRefusedNameTest : public engine_testing::SampleMachinesTest {};

TEST_F(RealTimeRefusedNameTest, TheRestOfTheFolderArrivesAndTheRunFails) {
  ASSERT_TRUE(MakeMachines("vrnl-refused-name-"));
  const int port = kyvengine_testing::TestPort();
  ASSERT_NO_FATAL_FAILURE(PrepareRealTime(port));
  fs::copy_file(EngineFolder(Source()) / "ann.qmt", EngineFolder(Destination()) / "ann.qmt");
  std::vector<std::string> files = {kPlanted, "Old\\archive.txt"};
  for (int i = 1; i <= 10; ++i)
    files.push_back("report" + std::to_string(i) + ".txt");
  for (const std::string& file : files) {
    const fs::path path = DriveCPath(Source(), std::string(kFolder) + "\\" + file);
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << "Contents of " << file << "\r\n";
  }

  const std::string source_address = kyvengine_testing::AddressOf(Source());
  const std::string destination_address = kyvengine_testing::AddressOf(Destination());
  // Relay and source share the port and differ in address. Declared before both programs, the
  // relay is destroyed after them.
  RewritingRelay relay(kRelayAddress, source_address, destination_address, port);
  ASSERT_TRUE(relay.IsListening());
  kyvengine_testing::ProgramRun source(Source(), VRNL_BINARY_DIR "/bin/kyvengine",
                                       {"/W", "/PASSWORD", "secret1"});
  ASSERT_TRUE(source.WaitFor("Waiting for connection...")) << source.Output();
  kyvengine_testing::ProgramRun destination(
      Destination(), VRNL_BINARY_DIR "/bin/kyvengine",
      {"/C", kRelayAddress, "/T", "ann.qmt", "/PASSWORD", "secret1"});
  const int status = destination.Wait();
  // Without a replacement the destination never saw the refused name, and the checks below would
  // prove nothing.
  ASSERT_GT(relay.Replacements(), 0) << "the source listed the planted file";
  EXPECT_EQ(status, 1) << destination.Output();
  EXPECT_NE(destination.Output().find("kyvengine: failed: error 13: The data is invalid."),
            std::string::npos)
      << destination.Output();

  for (const std::string& file : files) {
    const fs::path path = DriveCPath(Destination(), std::string(kFolder) + "\\" + file);
    if (file == kPlanted)
      EXPECT_FALSE(fs::exists(path));
    else
      EXPECT_EQ(ReadHostFile(path), "Contents of " + file + "\r\n") << file;
  }
  EXPECT_FALSE(fs::exists(DriveCPath(Destination(), "C:\\Documents and Settings\\Ann\\x.txt")));
  const std::string events =
      ReadHostFile(EngineFolder(Destination()) / "Logs" / "DEST-PC_KYVEvent.log");
  EXPECT_NE(events.find(std::string("Could not apply file: \"") + kFolder + "\\" + kRefused),
            std::string::npos)
      << events;
}

}  // namespace
