// Where the engine's document-type list comes from before a guided migration: the other engine,
// the live machine's database-access server, this machine's registry, or nowhere.
#include "engine/settings/initialize_document_type_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/executor/executor_thread.h"
#include "engine/executor/executor_thread_manager.h"
#include "engine/files/document_type_list_protocol.h"
#include "engine/files/tests/registry_machine.h"
#include "engine/network/testing/protocol_pair.h"
#include "engine/testing/live_machine_storage.h"
#include "engine/testing/peer_executor.h"
#include "platform/win/error.h"

namespace {

using Names = std::vector<std::string>;

// Keeps the order of the list, so the comparisons below check the order of the types as well as
// their names.
Names TypeNames(const DocumentTypeList& list) {
  Names names;
  for (auto type = list.GetDocumentTypes(); type.IsValid(); ++type)
    names.push_back(type->name);
  return names;
}

class InitializeDocumentTypeListTest : public files_testing::RegistryMachineTest {
 protected:
  // The manager outlives each test and holds the address of serving_, a member of this fixture, so
  // it must let go before the fixture is destroyed.
  void TearDown() override {
    ExecutorThreadManager::GetInstance().ClearExecutorThread();
    RegistryMachineTest::TearDown();
  }

  ProtocolPair pair_;
  // The other engine's executor, whose list block 8 serves.
  ExecutorThread serving_{ExecutorThread::NextNumber()};
};

TEST_F(InitializeDocumentTypeListTest, TheListComesFromThePeerTheServerOrThisMachine) {
  // The other engine's executor filled its list before "Late Document" was registered here.
  ExecutorThreadManager::GetInstance().SetExecutorThread(&serving_);
  pair_.UseServing();
  DocumentTypeListProtocol peer;
  ASSERT_TRUE(peer.Advertise());
  pair_.UseAsking();
  {
    // This first request makes the serving side fill its list now. Its later answers then lack
    // "Late Document", although the registry holds it by that time.
    DocumentTypeListProtocol asker;
    NetworkCommand completion(asker.GetStatus().get());
    ASSERT_TRUE(asker.Request(completion, DocumentTypeListPtr(new DocumentTypeList)));
    ASSERT_TRUE(completion.Wait());
    pair_.Asking().WaitUntilDelivered();
  }
  // The two lists are taken on either side of the import and differ by "Late Document". That
  // difference tells an answer from the peer apart from one read out of this registry.
  DocumentTypeList before;
  before.Fill(nullptr, nullptr);
  Import(
      "[HKEY_CLASSES_ROOT\\.late]\r\n@=\"latefile\"\r\n"
      "[HKEY_CLASSES_ROOT\\latefile]\r\n@=\"Late Document\"\r\n");
  DocumentTypeList after;
  after.Fill(nullptr, nullptr);
  // The live machine's server cannot open keys, so that its list is the folder type alone.
  InjectError("RegOpenKey", win::ERROR_ACCESS_DENIED);
  // A single folder type is a third distinct answer, so each source of the list can be recognized
  // by its content.
  const Names from_server = {DocumentTypeList::GetFolderTypeName(nullptr)};

  // The flags choose the source: a connected destination asks its peer, an unconnected one on a
  // live machine asks the server, and a source storing into a file reads this registry. The two
  // remaining rows expect an empty list, which counts as success and not as an error.
  struct Case {
    const char* what;
    bool destination;
    bool connected;
    bool live;
    Names expected;
  } cases[] = {
      {"a connected destination", true, true, false, TypeNames(before)},
      {"a destination on the live machine", true, false, true, from_server},
      {"a destination reading a file", true, false, false, {}},
      {"a source storing into a file", false, false, false, TypeNames(after)},
      {"a source on a live machine listing its registry", false, false, true, {}},
  };
  for (const auto& c : cases) {
    std::unique_ptr<Storage> storage;
    if (c.live)
      storage = std::make_unique<LiveMachineStorage>(client_.get());
    else
      storage = std::make_unique<MemoryStorage>();
    PeerExecutor executor(c.destination, c.connected, std::move(storage));
    DocumentTypeListPtr list(new DocumentTypeList);
    StatusPtr status(new Status(0, 100));
    InitializeDocumentTypeList process(status, executor, list);
    ASSERT_TRUE(process.Initialize()) << c.what;
    EXPECT_TRUE(process.Execute()) << c.what;
    process.Finish();
    // Lets outstanding messages arrive before the list is read and the row's executor goes away.
    pair_.Asking().WaitUntilDelivered();
    EXPECT_EQ(TypeNames(*list), c.expected) << c.what;
    EXPECT_TRUE(status->IsFinished()) << c.what;
    EXPECT_FALSE(status->HasError()) << c.what;
  }
}

TEST_F(InitializeDocumentTypeListTest, AListThatHoldsEntriesIsLeftAsItIs) {
  // A source with plain storage is the case that fills an empty list from this registry, as a row
  // above shows. That only "Mine" remains proves that a list with entries stops the filling.
  PeerExecutor executor(false, false, std::make_unique<MemoryStorage>());
  DocumentTypeListPtr list(new DocumentTypeList);
  list->AddDocumentType("Mine", ".mine");
  StatusPtr status(new Status(0, 100));
  InitializeDocumentTypeList process(status, executor, list);
  ASSERT_TRUE(process.Initialize());
  EXPECT_TRUE(process.Execute());
  process.Finish();
  EXPECT_EQ(TypeNames(*list), Names{"Mine"});
  // Skipping the work must still finish the status, or whoever waits on it would not see the end.
  EXPECT_TRUE(status->IsFinished());
}

}  // namespace
