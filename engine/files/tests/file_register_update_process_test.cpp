// Block 12 over a loopback pair of connections, and the update process choosing where a file
// register map comes from: the other engine, the live machine's database-access server or the
// registry of this machine.
#include "engine/files/file_register_update_process.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/files/file_register_map.h"
#include "engine/files/file_register_map_protocol.h"
#include "engine/files/tests/registry_machine.h"
#include "engine/network/testing/protocol_pair.h"
#include "engine/testing/live_machine_storage.h"
#include "engine/testing/peer_executor.h"
#include "platform/mfc/archive.h"
#include "platform/win/error.h"

namespace {

// Answers every request with a map of no entries, or refuses it.
class ScriptedMapServer : public FileRegisterMapProtocol {
 public:
  // A non-zero refusal goes back through the error argument with nothing written to the archive.
  // Otherwise the answer is a single DWORD zero, the entry count, with no entries after it.
  bool WriteObject(CommandBlock*, mfc::CArchive& archive, std::uint32_t& error) override {
    if (refusal != 0) {
      error = refusal;
      return false;
    }
    archive << static_cast<win::DWORD>(0);
    return true;
  }
  // Zero means "answer with the empty map". It may be changed between requests, because the server
  // reads it anew at each one.
  std::uint32_t refusal = 0;
};

constexpr char kLateClass[] =
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\CLSID\\{00000099}\\InprocServer32]\r\n"
    "@=\"C:\\\\Tools\\\\late.dll\"\r\n";
// A server named by its short path: this machine's registry gives its long path, the stand-in
// database-access server the path as it stands.
constexpr char kShortNamedClass[] =
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\CLSID\\{00000098}\\InprocServer32]\r\n"
    "@=\"C:\\\\PROGRA~1\\\\Spell.dll\"\r\n";

class FileRegisterUpdateProcessTest : public files_testing::RegistryMachineTest {
 protected:
  enum StorageKind { kFile, kLive, kLiveWithoutRegistry };

  // The two live kinds both read through client_. The one without a registry gets a fresh
  // capability set in which live_machine alone is switched on, so the rest keep their defaults.
  std::unique_ptr<Storage> MakeStorage(StorageKind kind) {
    if (kind == kFile)
      return std::make_unique<MemoryStorage>();
    auto live = std::make_unique<LiveMachineStorage>(client_.get());
    if (kind == kLiveWithoutRegistry) {
      MemoryStorage::Capabilities capabilities;
      capabilities.live_machine = true;
      live->SetCapabilities(capabilities);
    }
    return live;
  }

  // A null client makes the map read this machine's registry, any other client the database-access
  // server. The entries are returned by value because the map that held them is local.
  static FileRegisterMap::Entries Filled(DatabaseAccessClient* client) {
    QuorFileRegisterMap map;
    map.Fill(client);
    return map.GetEntries();
  }

  // Runs the three steps of an update process; its result.
  static bool Update(ExecutorThread& executor, QuorFileRegisterMap& map, const StatusPtr& status) {
    // The result is taken before Finish, which runs whether or not Execute succeeded. A failed
    // Initialize is recorded but does not stop the remaining steps.
    FileRegisterUpdateProcess process(executor, map, status);
    EXPECT_TRUE(process.Initialize());
    const bool result = process.Execute();
    process.Finish();
    return result;
  }

  // Tests switch to the serving end before they construct and advertise a peer, and to the asking
  // end before they run a request.
  ProtocolPair pair_;
};

TEST_F(FileRegisterUpdateProcessTest, TheMapComesFromThePeerTheServerOrThisMachine) {
  // The other engine prepared its map before the late class was registered.
  pair_.UseServing();
  FileRegisterMapProtocol peer;
  // Preparing here fixes the peer's answer. It must come before the imports below, so that the
  // peer's entries lack the late class and can be told from a fresh reading of the registry.
  peer.PrepareMap();
  ASSERT_TRUE(peer.Advertise());
  const FileRegisterMap::Entries from_peer = Filled(nullptr);
  Import(kLateClass);
  Import(kShortNamedClass);
  const FileRegisterMap::Entries from_registry = Filled(nullptr);
  const FileRegisterMap::Entries from_server = Filled(client_.get());
  // The table below can tell where a map came from only while these sets differ; equal sets would
  // let a map from the wrong origin pass.
  ASSERT_NE(from_peer, from_registry);
  ASSERT_NE(from_server, from_registry);
  pair_.UseAsking();

  const FileRegisterMap::Entries none;
  struct Case {
    const char* what;
    bool destination;
    bool connected;
    StorageKind storage;
    // Held by reference, so each set named in the table has to outlive it; all of them are locals
    // declared above.
    const FileRegisterMap::Entries& expected;
  } cases[] = {
      {"a connected destination", true, true, kFile, from_peer},
      {"a destination on the live machine", true, false, kLive, from_server},
      {"a destination reading a file", true, false, kFile, none},
      {"a destination whose live machine cannot list its registry", true, false,
       kLiveWithoutRegistry, none},
      {"a source storing into a file", false, false, kFile, from_registry},
      {"a source whose live machine cannot list its registry", false, false, kLiveWithoutRegistry,
       from_registry},
      {"a source on a live machine listing its registry", false, false, kLive, none},
  };
  for (const auto& c : cases) {
    PeerExecutor executor(c.destination, c.connected, MakeStorage(c.storage));
    QuorFileRegisterMap map;
    StatusPtr status(new Status(0, 100));
    // Update reports whether a map was obtained, so it must return false exactly in the cases that
    // expect no entries.
    EXPECT_EQ(Update(executor, map, status), !c.expected.empty()) << c.what;
    // Waits for the asking side's deliveries before the map and the status are examined.
    pair_.Asking().WaitUntilDelivered();
    EXPECT_EQ(map.GetEntries(), c.expected) << c.what;
    // Going without a map is not an error: the code stays 0 and, as checked next, the status still
    // reaches its finished state.
    EXPECT_EQ(status->GetErrorCode(), 0u) << c.what;
    if (c.expected.empty()) {
      EXPECT_TRUE(status->IsFinished()) << c.what;
    }
  }

  // A map that holds entries is kept as it is.
  PeerExecutor executor(false, false, MakeStorage(kFile));
  // Filled before the next import, so a second reading of the registry would bring in class
  // {00000097} and break the comparison with from_registry. Update still returns true, and this
  // path is run with a null status.
  QuorFileRegisterMap map;
  map.Fill(nullptr);
  Import(
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\CLSID\\{00000097}\\InprocServer32]\r\n"
      "@=\"C:\\\\Tools\\\\later.dll\"\r\n");
  EXPECT_TRUE(Update(executor, map, StatusPtr()));
  EXPECT_EQ(map.GetEntries(), from_registry);
}

// Both answers leave the map empty and make Update return false. The status tells them apart: code
// 0 for the map of no entries, ERROR_NOT_ENOUGH_MEMORY for the refusal.
TEST_F(FileRegisterUpdateProcessTest, AnEmptyOrRefusedAnswerGivesNoMap) {
  pair_.UseServing();
  ScriptedMapServer peer;
  ASSERT_TRUE(peer.Advertise());
  pair_.UseAsking();
  for (const std::uint32_t refusal :
       {0u, static_cast<std::uint32_t>(win::ERROR_NOT_ENOUGH_MEMORY)}) {
    // One advertised server answers both passes, so its refusal is set before the executor of each
    // pass asks.
    peer.refusal = refusal;
    PeerExecutor executor(true, true, MakeStorage(kFile));
    QuorFileRegisterMap map;
    StatusPtr status(new Status(0, 100));
    EXPECT_FALSE(Update(executor, map, status)) << refusal;
    pair_.Asking().WaitUntilDelivered();
    EXPECT_TRUE(map.IsEmpty()) << refusal;
    EXPECT_EQ(status->GetErrorCode(), refusal) << refusal;
  }
}

// PrepareMap is not called here, so the peer has to read the registry when the first request
// arrives. The class imported after that request must not appear in the second answer, which shows
// that the map is kept, not refilled.
TEST_F(FileRegisterUpdateProcessTest, AnUnpreparedPeerFillsItsMapAtTheFirstRequest) {
  pair_.UseServing();
  FileRegisterMapProtocol peer;
  ASSERT_TRUE(peer.Advertise());
  pair_.UseAsking();
  const FileRegisterMap::Entries first = Filled(nullptr);
  for (int request = 0; request < 2; ++request) {
    FileRegisterMapProtocol asker;
    QuorFileRegisterMap map;
    // The completion is built on the asker's own status. Wait reports whether the request
    // succeeded, and deliveries are awaited as well before the map is read.
    NetworkCommand completion(asker.GetStatus().get());
    ASSERT_TRUE(asker.Request(completion, &map));
    ASSERT_TRUE(completion.Wait());
    pair_.Asking().WaitUntilDelivered();
    EXPECT_EQ(map.GetEntries(), first) << request;
    // Later requests are answered with the same entries.
    Import(kLateClass);
  }
}

}  // namespace
