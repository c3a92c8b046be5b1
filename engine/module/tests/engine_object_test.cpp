// The engine object a client creates: its status, its Connected event, its first-use start that
// needs every required class, its command line and its release.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "engine/module/tests/engine_client.h"
#include "engine/module/tests/handlers/test_requests.h"
#include "platform/com/event_sink.h"
#include "platform/com/variant.h"

namespace engine_client {
namespace {

using EngineObjectTest = EngineClientTest;

// Makes a status object independent of any engine, so that a test can hand it over with put_Status
// and still read it through its own reference. It uses EXPECT because gtest's fatal assertions
// cannot be used in a function that returns a value.
win::ComPtr<ITalvoraStatus> NewStatusObject() {
  win::ComPtr<ITalvoraStatus> status;
  EXPECT_EQ(win::CoCreateInstance(CLSID_TalvoraStatus, nullptr, win::CLSCTX_INPROC_SERVER,
                                  ITalvoraStatus::kIid, status.ReleaseAndGetVoidAddressOf()),
            win::S_OK);
  return status;
}

// Starts from an empty pointer on purpose: get_Status refuses an out pointer that is already
// filled.
win::ComPtr<win::IUnknown> StatusOf(IKYVEngine* engine) {
  win::ComPtr<win::IUnknown> status;
  EXPECT_EQ(engine->get_Status(status.ReleaseAndGetAddressOf()), win::S_OK);
  return status;
}

// COM guarantees a stable pointer per object only for IID_IUnknown. Pointers to two interfaces of
// one object may differ, so tests compare objects through this.
win::ComPtr<win::IUnknown> IdentityOf(win::IUnknown* object) {
  win::ComPtr<win::IUnknown> identity;
  object->QueryInterface(win::IID_IUnknown, identity.ReleaseAndGetVoidAddressOf());
  return identity;
}

TEST_F(EngineObjectTest, TheStatusIsTheEnginesOwnUntilAClientGivesOne) {
  win::ComPtr<IKYVEngine> engine = CreateEngine();
  win::ComPtr<win::IUnknown> own = StatusOf(engine.Get());
  ASSERT_TRUE(own);
  EXPECT_EQ(engine->get_Status(nullptr), win::E_INVALIDARG);
  // A raw copy that owns no reference: `own` keeps the object alive while the engine is shown a
  // non-null out pointer.
  win::IUnknown* filled = own.Get();
  EXPECT_EQ(engine->get_Status(&filled), win::E_INVALIDARG);

  win::ComPtr<ITalvoraStatus> client = NewStatusObject();
  ASSERT_EQ(engine->put_Status(client.Get()), win::S_OK);
  EXPECT_EQ(IdentityOf(StatusOf(engine.Get()).Get()), IdentityOf(client.Get()));

  // An object that is no status object is refused, and so is nothing; the status stays.
  win::ComPtr<ITalvoraXML> not_a_status;
  // A working COM object whose interface map lists no ITalvoraStatus, so put_Status has something
  // real to refuse.
  win::CreateComObject<RecordingReceiver>(not_a_status.ReleaseAndGetAddressOf());
  EXPECT_EQ(engine->put_Status(not_a_status.Get()), win::E_INVALIDARG);
  // Null is answered with S_OK, unlike the wrong object, so only the identity check that follows
  // shows it was ignored.
  EXPECT_EQ(engine->put_Status(nullptr), win::S_OK);
  EXPECT_EQ(IdentityOf(StatusOf(engine.Get()).Get()), IdentityOf(client.Get()));

  // Requests report through the client's status.
  Ask(engine.Get(), Request(test_requests::kRespondTwice));
  // Read through the client's own pointer, not through the engine, so the text must have reached
  // this very object.
  win::UniqueBstr text;
  client->get_StatusText(text.ReleaseAndGetAddressOf());
  EXPECT_EQ(win::BstrToAnsi(text.Get()), "0");
}

TEST_F(EngineObjectTest, AdvisedSinksHearConnectionsMadeAndLost) {
  win::ComPtr<IKYVEngine> engine = CreateEngine();
  std::mutex mutex;
  std::vector<win::LONG> heard;
  win::ComPtr<win::EventSink> sink =
      win::EventSink::Create(DIID__IKYVEngineEvents, [&](win::DISPID id, win::DISPPARAMS* params) {
        // A fatal assertion here leaves only the lambda. The event is then not recorded, and the
        // comparison of `heard` fails as well.
        ASSERT_EQ(id, kConnectedDispid);
        ASSERT_EQ(params->cArgs, 1u);
        std::lock_guard<std::mutex> guard(mutex);
        heard.push_back(params->rgvarg[0].lVal);
      });
  win::DWORD cookie = 0;
  ASSERT_EQ(win::AdviseSink(engine.Get(), sink.Get(), DIID__IKYVEngineEvents, &cookie), win::S_OK);
  EXPECT_FALSE(Ask(engine.Get(), Request(test_requests::kConnectAndLose)).IsFault());
  {
    std::lock_guard<std::mutex> guard(mutex);
    // 1 stands for the connection made and 0 for its loss. Comparing whole vectors also rejects a
    // repeated, extra or swapped event.
    EXPECT_EQ(heard, (std::vector<win::LONG>{1, 0}));
  }
  // The sink's lambda refers to `mutex` and `heard`, so it is unadvised while both still exist.
  EXPECT_EQ(win::UnadviseSink(engine.Get(), DIID__IKYVEngineEvents, cookie), win::S_OK);
}

TEST_F(EngineObjectTest, WithoutARequiredClassEveryMethodFailsUntilItIsRegistered) {
  const std::string shortcut_map = Component("KYVShortcutMap");
  ASSERT_TRUE(RunRegsvr32(shortcut_map, true));
  // The machine is shared by the tests of the program, so the destructor registers the class again
  // even when an assertion ends the test early. On the normal path this is a second registration,
  // which has to succeed too.
  struct Reregister {
    std::string library;
    ~Reregister() { EXPECT_TRUE(RunRegsvr32(library)); }
  } reregister{shortcut_map};

  win::ComPtr<IKYVEngine> engine = CreateEngine();
  // Creation succeeds without the class; the failure shows only in the calls that follow.
  ASSERT_TRUE(engine);
  win::ComPtr<win::IUnknown> status;
  EXPECT_EQ(engine->get_Status(status.ReleaseAndGetAddressOf()), win::E_FAIL);
  EXPECT_EQ(engine->put_Status(NewStatusObject().Get()), win::E_FAIL);
  win::LONG result = -1;
  const win::UniqueBstr line(win::AnsiToBstr("/H"));
  EXPECT_EQ(engine->DoCommand(line.Get(), &result), win::E_FAIL);
  Sent sent = Send(engine.Get(), Request(test_requests::kRunAtOnce));
  // A start that fails is reported by the HRESULT alone: the receiver gets no fault reply.
  EXPECT_EQ(sent.result, win::E_FAIL);
  EXPECT_TRUE(sent.replies.empty());

  // The same engine object is used again, so a failed start must not be remembered: the next
  // request tries anew.
  ASSERT_TRUE(RunRegsvr32(shortcut_map));
  EXPECT_EQ(Ask(engine.Get(), Request(test_requests::kRunAtOnce)).Value("OnCallingThread"), "true");
  EXPECT_TRUE(StatusOf(engine.Get()));
}

TEST_F(EngineObjectTest, ACommandLineThatDoesNotParseIsRefused) {
  win::ComPtr<IKYVEngine> engine = CreateEngine();
  win::ComPtr<ITalvoraStatus> status = NewStatusObject();
  ASSERT_EQ(engine->put_Status(status.Get()), win::S_OK);
  win::LONG result = -1;
  const win::UniqueBstr line(win::AnsiToBstr("/NOSUCHSWITCH"));
  EXPECT_EQ(engine->DoCommand(line.Get(), &result), win::E_INVALIDARG);
  // `result` began as -1, so 0 shows that DoCommand wrote it even though it failed.
  EXPECT_EQ(result, 0);
  // 87 is ERROR_INVALID_PARAMETER, the Win32 code inside E_INVALIDARG (0x80070057, where 0x57 is
  // 87).
  EXPECT_EQ(Read(status.Get(), &ITalvoraStatus::get_ErrorCode), 87);
  EXPECT_EQ(Read(status.Get(), &ITalvoraStatus::get_Finished), 1);
}

// Releasing the engine waits for the status only while an operation runs on: with nothing
// running, nothing would ever finish it.
TEST_F(EngineObjectTest, ReleasingTheEngineWaitsOnlyForWorkThatRuns) {
  for (const bool work_runs : {false, true}) {
    win::ComPtr<IKYVEngine> engine = CreateEngine();
    win::ComPtr<ITalvoraStatus> status = NewStatusObject();
    ASSERT_EQ(engine->put_Status(status.Get()), win::S_OK);
    Ask(engine.Get(), Request(test_requests::kSetExecutor,
                              "<Exists>true</Exists><Migratable>true</Migratable><Client>true"
                              "</Client><MultiUser>false</MultiUser><Migrating>false</Migrating>"));
    if (work_runs) {
      EXPECT_FALSE(Ask(engine.Get(), Request(test_requests::kUseExecutor)).IsFault());
      // The request has been answered but its work has not ended, so the release below meets an
      // operation in progress.
      EXPECT_EQ(Read(status.Get(), &ITalvoraStatus::get_Finished), 0);
    } else {
      // The status is left unfinished, as a request's reset leaves it.
      EXPECT_FALSE(Ask(engine.Get(), Request(test_requests::kResetStatus)).IsFault());
      // Both passes now reach the release with Finished at 0 and differ only in whether work runs.
      status->put_Finished(0);
    }
    // Released on another thread so that a hang is reported after 60 seconds. The future's
    // destructor waits for the task, so `engine`, captured by reference, outlives it.
    std::future<void> released = std::async(std::launch::async, [&engine] { engine = nullptr; });
    ASSERT_EQ(released.wait_for(std::chrono::seconds(60)), std::future_status::ready) << work_runs;
    // The release cancelled the work; the work finished the status, which the wait then reset.
    EXPECT_EQ(Read(status.Get(), &ITalvoraStatus::get_Cancelled), 1) << work_runs;
    EXPECT_EQ(Read(status.Get(), &ITalvoraStatus::get_Finished), 0) << work_runs;
  }
}

}  // namespace
}  // namespace engine_client
