// Block 8 over a loopback pair of connections: the serving executor's list arrives as its archive,
// a refused write and a cut reply reach the asking status.
#include "engine/files/document_type_list_protocol.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/executor/executor_thread.h"
#include "engine/executor/executor_thread_manager.h"
#include "engine/files/file_tree_manager.h"
#include "engine/files/tests/filter_test_support.h"
#include "engine/files/tests/registry_machine.h"
#include "engine/network/testing/protocol_pair.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/mem_file.h"
#include "platform/win/error.h"

namespace {

using filter_testing::Bytes;

// Store hands the lambda a storing archive, so Serialize writes here. Comparing the resulting
// bytes checks tag, counts, order and patterns of two lists in one step.
Bytes Archived(DocumentTypeList& list) {
  return filter_testing::Store([&](mfc::CArchive& a) { list.Serialize(a); });
}

// Hands the serving code an archive that cannot be written, as a full memory would.
class FailingServer : public DocumentTypeListProtocol {
 public:
  bool WriteObject(CommandBlock* request, mfc::CArchive&, std::uint32_t& error) override {
    mfc::CMemFile nothing;
    // Opened in load mode, which is what makes writing fail. The archive passed in by the caller
    // is ignored, and the base class still decides the result and `error`.
    mfc::CArchive unwritable(&nothing, mfc::CArchive::load);
    return DocumentTypeListProtocol::WriteObject(request, unwritable, error);
  }
};

class DocumentTypeListProtocolTest : public files_testing::RegistryMachineTest {
 protected:
  void SetUp() override {
    RegistryMachineTest::SetUp();
    // The manager is given a pointer to a fixture member, so TearDown has to clear it before
    // `serving_` is destroyed.
    ExecutorThreadManager::GetInstance().SetExecutorThread(&serving_);
  }
  void TearDown() override {
    ExecutorThreadManager::GetInstance().ClearExecutorThread();
    RegistryMachineTest::TearDown();
  }

  // Asks for the other machine's list; the status of the exchange.
  StatusPtr Ask(const DocumentTypeListPtr& list) {
    // The protocol, the completion and the caller share this one status, which is how an error in
    // the reply becomes visible to the test.
    StatusPtr status(new Status(0, 100));
    DocumentTypeListProtocol asker(status);
    NetworkCommand completion(status.get());
    EXPECT_TRUE(asker.Request(completion, list));
    EXPECT_TRUE(completion.Wait());
    // `asker` and `completion` are locals, so delivery on the asking side has to be over before
    // they go out of scope.
    pair_.Asking().WaitUntilDelivered();
    return status;
  }

  ProtocolPair pair_;
  ExecutorThread serving_{ExecutorThread::NextNumber()};
};

TEST_F(DocumentTypeListProtocolTest, TheReplyIsTheArchiveOfTheServedList) {
  // Advertise must run between the two switches: the server belongs to the serving end, while the
  // requests go out from the asking end.
  pair_.UseServing();
  DocumentTypeListProtocol server;
  ASSERT_TRUE(server.Advertise());
  pair_.UseAsking();
  DocumentTypeList local;
  local.Fill(nullptr, nullptr);
  // Two empty lists would also compare equal, so the reference must hold something for the
  // comparisons below to mean anything.
  ASSERT_FALSE(local.IsEmpty());

  // The first pass asks before `.late` exists, the second after its import. Both replies must
  // equal `local`, which was filled before either.
  for (int request = 0; request < 2; ++request) {
    DocumentTypeListPtr received(new DocumentTypeList);
    const StatusPtr status = Ask(received);
    EXPECT_EQ(status->GetErrorCode(), 0u) << request;
    EXPECT_EQ(Archived(*received), Archived(local)) << request;
    EXPECT_EQ(Archived(*serving_.GetFileTreeManager().GetDocumentTypeList()), Archived(local));
    // The served list was filled once: a later association is not served.
    Import(
        "[HKEY_CLASSES_ROOT\\.late]\r\n@=\"latefile\"\r\n"
        "[HKEY_CLASSES_ROOT\\latefile]\r\n@=\"Late Document\"\r\n");
  }
}

TEST_F(DocumentTypeListProtocolTest, ARefusedWriteGivesNotEnoughMemory) {
  pair_.UseServing();
  FailingServer server;
  ASSERT_TRUE(server.Advertise());
  pair_.UseAsking();
  DocumentTypeListPtr received(new DocumentTypeList);
  const StatusPtr status = Ask(received);
  EXPECT_EQ(status->GetErrorCode(), win::ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_TRUE(received->IsEmpty());
}

TEST_F(DocumentTypeListProtocolTest, WithoutAnExecutorTheServerRefuses) {
  // Undoes what SetUp installed. The server can still advertise, and the refusal shows only in the
  // reply.
  ExecutorThreadManager::GetInstance().ClearExecutorThread();
  pair_.UseServing();
  DocumentTypeListProtocol server;
  ASSERT_TRUE(server.Advertise());
  pair_.UseAsking();
  DocumentTypeListPtr received(new DocumentTypeList);
  EXPECT_EQ(Ask(received)->GetErrorCode(), win::ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_TRUE(received->IsEmpty());
}

TEST_F(DocumentTypeListProtocolTest, ACutReplyKeepsThePairsRead) {
  Bytes cut;
  filter_testing::PutTag(cut, "DTL1");
  // The count promises three pairs, six texts, but five follow: "Word" comes without its patterns.
  filter_testing::PutLong(cut, 3);
  for (const char* text : {"Archive", "*.zip", "Text Document", "*.txt", "Word"})
    filter_testing::PutText(cut, text);

  StatusPtr status(new Status(0, 100));
  DocumentTypeListProtocol asker(status);
  DocumentTypeListPtr received(new DocumentTypeList);
  NetworkCommand completion(status.get());
  // No server is advertised in this test, so the request stays open until the reply built for this
  // asker is injected.
  ASSERT_TRUE(asker.Request(completion, received));
  pair_.Asking().Inject(ProtocolPair::Reply(kDocumentTypeListBlock, asker, cut));
  ASSERT_TRUE(completion.Wait());
  pair_.Asking().WaitUntilDelivered();

  EXPECT_EQ(status->GetErrorCode(), win::ERROR_INVALID_PARAMETER);
  // The two complete pairs are kept and the half-read "Word" is dropped, although the status
  // reports an error.
  DocumentTypeList expected;
  expected.AddDocumentType("Archive", "*.zip");
  expected.AddDocumentType("Text Document", "*.txt");
  EXPECT_EQ(Archived(*received), Archived(expected));
}

}  // namespace
