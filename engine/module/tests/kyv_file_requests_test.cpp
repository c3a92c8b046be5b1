// "CreateKYVFile", "LoadKYVFile" and "CheckStorageSecurity" as a client sends them to the engine.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/module/tests/engine_client.h"
#include "engine/module/tests/handlers/test_requests.h"

namespace engine_client {
namespace {

using KYVFileRequestsTest = EngineClientTest;

// Rows differ in why they are refused: 87 for a missing, empty or invalid parameter, 3 for a path
// that is not found, 170 for a busy engine. The two busy rows send a path that is not empty and
// turn the flag before the code on, so the running migration is what refuses them.
TEST_F(KYVFileRequestsTest, RefusalsAreFaults) {
  ExpectRefusals({
      {"no path", "CreateKYVFile", "<MediaType>FlatFile</MediaType>", false, "87"},
      {"empty path", "CreateKYVFile", "<Path></Path>", false, "87"},
      {"unknown media", "CreateKYVFile", "<Path>C:\\a.kyv</Path><MediaType>Tape</MediaType>", false,
       "87"},
      {"negative span", "CreateKYVFile",
       "<Path>C:\\a.kyv</Path><MediaType>Spanning</MediaType><SpanningSizeKB>-1</SpanningSizeKB>",
       false, "87"},
      {"empty path", "LoadKYVFile", "<Path></Path>", false, "87"},
      {"no path", "CheckStorageSecurity", "<Password></Password>", false, "87"},
      {"missing file", "LoadKYVFile", "<Path>C:\\None\\missing.kyv</Path>", false, "3"},
      {"missing file", "CheckStorageSecurity", "<Path>C:\\None\\missing.kyv</Path>", false, "3"},
      {"create while migrating", "CreateKYVFile", "<Path>C:\\a.kyv</Path>", true, "170"},
      {"load while migrating", "LoadKYVFile", "<Path>C:\\a.kyv</Path>", true, "170"},
  });
}

// The first entry is an empty string, so the request then carries no MediaType element at all and
// shows that the element may be left out.
TEST_F(KYVFileRequestsTest, CreateKYVFileMakesASourceExecutorForEachMedia) {
  for (const char* media : {"", "<MediaType>Default media</MediaType>",
                            "<MediaType>FlatFile</MediaType>", "<MediaType>Spanning</MediaType>"}) {
    SCOPED_TRACE(media);
    // A new engine for each media: with a shared one, the executor left by an earlier media would
    // let the check below pass even if the current request had made none.
    win::ComPtr<IKYVEngine> engine = CreateEngine();
    Reply reply = Ask(engine.Get(),
                      Request("CreateKYVFile", std::string("<Path>C:\\ann.kyv</Path>") + media));
    ASSERT_FALSE(reply.IsFault()) << reply.FaultString();
    EXPECT_EQ(reply.MethodName(), "CreateKYVFileResponse");
    // The engine now has a migratable executor: a request that needs one is let through.
    Reply next =
        Ask(engine.Get(), Request(test_requests::kMigratableNotServer, "<Value>1</Value>"));
    EXPECT_FALSE(next.IsFault()) << next.FaultString();
  }
}

// The options a client sets before a store: a flat file without compression.
void PrepareStore(IKYVEngine* engine) {
  // The list has two entries, not four, since neighbouring literals without a comma are joined. A
  // failed assertion here leaves just this helper and is recorded; the calling test carries on.
  for (const char* option : {"<Name>Create Self Extracting KYV File?</Name><Type>BOOLEAN</Type>"
                             "<Value>false</Value>",
                             "<Name>Compression usage</Name><Type>INTEGER</Type><Value>0</Value>"})
    ASSERT_FALSE(EngineClientTest::Ask(engine, Request("SetOption", option)).IsFault());
}

// Runs a whole move through two engines. The inner block releases the source before the
// destination is made, so the destination works from the file on disk and not from anything the
// first engine still holds.
TEST_F(KYVFileRequestsTest, AFileStoredByOneEngineIsCheckedLoadedAndAppliedByAnother) {
  {
    win::ComPtr<IKYVEngine> source = CreateEngine();
    PrepareStore(source.Get());
    Reply created =
        Ask(source.Get(), Request("CreateKYVFile",
                                  "<Path>C:\\Moves\\ann.kyv</Path><MediaType>FlatFile</MediaType>"
                                  "<Password>vkWS2ZOU5cg=</Password>"));
    ASSERT_FALSE(created.IsFault()) << created.FaultString();
    // The file is looked for right after this reply, so the test depends on "Wait" holding the
    // answer back until the store is over.
    Reply stored = Ask(source.Get(), Request("StartMigrating", "<Wait>true</Wait>"));
    ASSERT_FALSE(stored.IsFault()) << stored.FaultString();
  }
  // The engine's C: drive is the folder drive_c of the test machine. This is an assertion that
  // ends the test because every later step needs the file.
  ASSERT_TRUE(std::filesystem::exists(machine_dir_ / "drive_c" / "Moves" / "ann.kyv"));

  win::ComPtr<IKYVEngine> destination = CreateEngine();
  // The wrong password has the same length and form as the right one, so the refusal with 86,
  // invalid password, comes from its value and not from a malformed element.
  Reply wrong = Ask(destination.Get(), Request("CheckStorageSecurity",
                                               "<Path>C:\\Moves\\ann.kyv</Path>"
                                               "<Password>AQIDBAUGBwg=</Password>"));
  ASSERT_TRUE(wrong.IsFault());
  EXPECT_EQ(wrong.FaultCode(), "86");
  // Sent to the same engine after the refusal, which shows that a failed check does not spoil a
  // later one.
  Reply right = Ask(destination.Get(), Request("CheckStorageSecurity",
                                               "<Path>C:\\Moves\\ann.kyv</Path>"
                                               "<Password>vkWS2ZOU5cg=</Password>"));
  EXPECT_FALSE(right.IsFault()) << right.FaultString();
  // Loading has to come before StartMigrating: checking the password does not replace it, and an
  // engine without an executor refuses to start, as the last test shows.
  Reply loaded = Ask(destination.Get(), Request("LoadKYVFile",
                                                "<Path>C:\\Moves\\ann.kyv</Path>"
                                                "<Password>vkWS2ZOU5cg=</Password>"));
  ASSERT_FALSE(loaded.IsFault()) << loaded.FaultString();
  // The same request stored the file in the source engine. Here it applies it, because the
  // executor was made by LoadKYVFile and not by CreateKYVFile.
  Reply applied = Ask(destination.Get(), Request("StartMigrating", "<Wait>true</Wait>"));
  EXPECT_FALSE(applied.IsFault()) << applied.FaultString();
}

// 5023 is the system error for an invalid state. The request itself is the one that succeeds in
// the test above, so the missing executor is the sole difference.
TEST_F(KYVFileRequestsTest, StartMigratingWithoutAnExecutorIsRefused) {
  win::ComPtr<IKYVEngine> engine = CreateEngine();
  Reply reply = Ask(engine.Get(), Request("StartMigrating", "<Wait>true</Wait>"));
  ASSERT_TRUE(reply.IsFault());
  EXPECT_EQ(reply.FaultCode(), "5023");
}

}  // namespace
}  // namespace engine_client
