// The driver's table and queue on the engine double: what runs, in which order, on which thread,
// and what happens to queued requests when the driver goes.
#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "platform/win/thread.h"
#include "shared/request/talvora_string_buffer.h"
#include "shared/request/talvora_xml_interface.h"
#include "wizard/driver/tests/driver_fixture.h"

namespace driver_testing {
namespace {

using Control = IKYVEngineDoubleControl;
using DispatchQueueTest = DoubleEngineTest;

constexpr win::DWORD kHeldWait = 10000;

std::vector<std::string> Methods(const std::vector<DoubleEngineTest::Received>& received) {
  std::vector<std::string> methods;
  for (const DoubleEngineTest::Received& one : received)
    methods.push_back(one.method);
  return methods;
}

// Counts how often Finish ran.
class CountingProcess : public GenericDispatchProcess {
 public:
  using GenericDispatchProcess::GenericDispatchProcess;
  void Finish() override {
    ++finishes;
    GenericDispatchProcess::Finish();
  }
  static std::atomic<int> finishes;
};
std::atomic<int> CountingProcess::finishes{0};

TEST_F(DispatchQueueTest, ASendAfterPostsRunsAfterThemOnTheCallersThread) {
  KYVEngineDriverPtr driver = MakeDriver({"First", "Second", "Third", "Sent"});
  Script(*driver, "First", Control::kResponse, "", "", win::S_OK, true);
  std::vector<TestPackagePtr> posted;
  for (const char* method : {"First", "Second", "Third"}) {
    posted.push_back(Package(method));
    ASSERT_TRUE(driver->Post(posted.back()));
  }
  ASSERT_EQ(Control(*driver)->WaitUntilHeld(kHeldWait), win::S_OK);
  TestPackagePtr sent = Package("Sent");
  std::thread release([&] { Control(*driver)->ReleaseHeld(); });
  EXPECT_TRUE(driver->Send(sent));
  release.join();

  const std::vector<Received> received = Requests(*driver);
  EXPECT_EQ(Methods(received), (std::vector<std::string>{"First", "Second", "Third", "Sent"}));
  ASSERT_EQ(received.size(), 4u);
  EXPECT_EQ(received[3].thread, win::GetCurrentThreadId());
  EXPECT_NE(received[0].thread, win::GetCurrentThreadId());
  for (const TestPackagePtr& package : posted)
    EXPECT_EQ(package->Status(), KYVEngineRequestPackage::kSucceeded);
  // Nothing queued: returns at once.
  EXPECT_TRUE(driver->WaitUntilIdle());
}

// The engine's XML interface as the driver hands it on (the translator of the dialogs' trees
// and lists) asks while a posted request runs on the driver's thread: the engine refuses a second
// call in progress, so the ask waits for the running request instead of coming back refused.
TEST_F(DispatchQueueTest, TheHandedOnInterfaceWaitsForTheRunningRequest) {
  KYVEngineDriverPtr driver = MakeDriver({"Running"});
  Script(*driver, "Running", Control::kResponse, "", "", win::S_OK, true);
  Script(*driver, "GetFilters", Control::kResponse, "<Filter/>");
  ASSERT_TRUE(driver->Post(Package("Running")));
  ASSERT_EQ(Control(*driver)->WaitUntilHeld(kHeldWait), win::S_OK);

  const win::ComPtr<ITalvoraXML> handed_on = driver->GetXMLInterface();
  ASSERT_TRUE(handed_on);
  Talvora::TalvoraStringBuffer buffer;
  const win::ComPtr<ITalvoraXML> receiver = buffer.GetReceiver();
  const win::UniqueBstr request(win::AnsiToBstr(
      "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">"
      "<SOAP-ENV:Body><m:GetFilters xmlns:m=\"" +
      KYVEngineWrapper::GetNamespace() + "\"/></SOAP-ENV:Body></SOAP-ENV:Envelope>"));
  std::promise<void> asking;
  std::future<win::HRESULT> asked = std::async(std::launch::async, [&] {
    asking.set_value();
    return handed_on->ProcessXML(request.Get(), receiver.Get());
  });
  asking.get_future().wait();
  Control(*driver)->ReleaseHeld();
  EXPECT_EQ(asked.get(), win::S_OK);
  const std::string reply = win::BstrToAnsi(buffer.GetText().Get()).value_or(std::string());
  EXPECT_NE(reply.find("<Filter/>"), std::string::npos) << reply;
  EXPECT_TRUE(driver->WaitUntilIdle());
  EXPECT_EQ(Methods(Requests(*driver)), (std::vector<std::string>{"Running", "GetFilters"}));
}

TEST_F(DispatchQueueTest, NamesOutsideTheTableReachNothing) {
  KYVEngineDriverPtr driver = MakeDriver({"GetOption"});
  for (const char* method : {"LoadTemplate", "getoption", "GETOPTION"}) {
    TestPackagePtr package = Package(method);
    EXPECT_FALSE(driver->Post(package)) << method;
    EXPECT_FALSE(driver->Send(package)) << method;
    EXPECT_EQ(package->Status(), KYVEngineRequestPackage::kNotSent) << method;
  }
  driver->WaitUntilIdle();
  EXPECT_TRUE(Requests(*driver).empty());
}

TEST_F(DispatchQueueTest, DestroyingTheDriverFinishesTheRunningRequestAndDropsTheQueued) {
  KYVEngineDriverPtr driver(new KYVEngineDriver("TestDriver"));
  for (const char* method : {"Running", "Queued"})
    driver->AddRequest(method, MakeDispatchCaller<CountingProcess>());
  Script(*driver, "Running", Control::kResponse, "", "", win::S_OK, true);
  win::ComPtr<IKYVEngineDoubleControl> control = Control(*driver);
  TestPackagePtr running = Package("Running");
  ASSERT_TRUE(driver->Post(running));
  for (int i = 0; i < 2; ++i)
    ASSERT_TRUE(driver->Post(Package("Queued")));
  ASSERT_EQ(control->WaitUntilHeld(kHeldWait), win::S_OK);
  CountingProcess::finishes = 0;

  KYVEngineDriver* raw = driver.get();
  std::thread destroy([&] { driver = KYVEngineDriverPtr(); });
  // Shutting down: the wait ends once the driver has been told to stop, while the held request
  // still runs; only then may that request complete.
  raw->WaitUntilIdle();
  control->ReleaseHeld();
  destroy.join();

  EXPECT_EQ(Methods(Requests(control.Get())), std::vector<std::string>{"Running"});
  EXPECT_EQ(running->Status(), KYVEngineRequestPackage::kSucceeded);
  // The running one finished after its run, the two queued ones when they were dropped.
  EXPECT_EQ(CountingProcess::finishes, 3);
}

TEST_F(DispatchQueueTest, APostedRequestOverlappingASentOneWaitsForIt) {
  KYVEngineDriverPtr driver = MakeDriver({"Sent", "SetOption"});
  Script(*driver, "Sent", Control::kResponse, "", "", win::S_OK, true);
  TestPackagePtr sent = Package("Sent");
  std::thread sender([&] { EXPECT_TRUE(driver->Send(sent)); });
  ASSERT_EQ(Control(*driver)->WaitUntilHeld(kHeldWait), win::S_OK);
  // The queue was idle when the send began, so the posted request runs at once on the queue
  // thread while the sent one is still in the engine.
  TestPackagePtr posted = Package("SetOption");
  ASSERT_TRUE(driver->Post(posted));
  // No event tells when the queue thread has reached the engine: give it the time to, so that
  // without the lock it would be refused.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  Control(*driver)->ReleaseHeld();
  sender.join();
  driver->WaitUntilIdle();
  EXPECT_EQ(Methods(Requests(*driver)), (std::vector<std::string>{"Sent", "SetOption"}));
  EXPECT_EQ(posted->Status(), KYVEngineRequestPackage::kSucceeded);
}

}  // namespace
}  // namespace driver_testing
