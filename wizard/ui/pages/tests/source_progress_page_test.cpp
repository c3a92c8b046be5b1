// The source progress page on the engine double: "CreateServer" with the password set, the
// destination's connection shown from the UI thread, Cancel asking while one is connected, and a
// server that did not start told instead of waiting.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "platform/win/thread.h"
#include "shared/crypto/des_encryption.h"
#include "shared/crypto/encrypted_data.h"
#include "shared/crypto/encryption_key.h"
#include "wizard/core/grell_options_manager.h"
#include "wizard/driver/kyv_engine_driver.h"
#include "wizard/ui/pages/source_progress_page.h"
#include "wizard/ui/pages/tests/pages_fixture.h"

namespace {

using Row = MigrationStatusInfo::Row;
using Control = IKYVEngineDoubleControl;
using Page = SourceProgressPage;

// The tests call OpenSource first; it leaves page_ pointing at the shown page, and page_ stays
// null if one of its steps fails. After that a test drives the engine double and checks the page's
// texts and the recorded requests.
class SourceProgressPageTest : public pages_testing::PagesTest {
 protected:
  // The Real-Time source flow; `before` runs on the fresh driver before the page shows.
  void OpenSource(const std::function<void(KYVEngineDriver&)>& before = {}) {
    Open([](ValuePropertyManager& bag) {
      bag_properties::SetText(bag, "DefaultConfiguration", "Server");
    });
    ASSERT_TRUE(Show("MigrationMethodPage"));
    // `before` has to run ahead of the next Show: showing the progress page sends "CreateServer",
    // so a password or a scripted reply set later would miss that request.
    if (before)
      before(*app_->GetEngineDriver());
    ASSERT_TRUE(Show("SourceProgressPage"));
    page_ = dynamic_cast<SourceProgressPage*>(Active());
    ASSERT_TRUE(page_);
  }
  // The recorded requests whose method is exactly `method`, in recorded order. The result is a
  // copy taken now, so a test that waits for a request calls this again.
  std::vector<Received> Sent(const std::string& method) {
    std::vector<Received> found;
    for (const Received& request : Requests(*app_->GetEngineDriver()))
      if (request.method == method)
        found.push_back(request);
    return found;
  }

  SourceProgressPage* page_ = nullptr;
};

TEST_F(SourceProgressPageTest, TheServerStartsWithThePasswordSet) {
  OpenSource([](KYVEngineDriver&) {
    OptionsAccessor& options = GrellOptionsManager::GetInstance();
    // Encrypted with the cipher and key that the options themselves hand out, so that whoever
    // reads the options can decrypt it with the same pair.
    options.SetPassword(EncryptedString("s3cret", options.GetCipher(), options.GetKey()));
  });
  const std::vector<Received> started = Sent("CreateServer");
  // Exactly one request: showing the page must not start the server twice.
  ASSERT_EQ(started.size(), 1u);
  const std::vector<std::string> children = Children(started[0]);
  ASSERT_EQ(children.size(), 1u);
  // rfind with position 0 looks only at the start of the string, so a result of 0 means that the
  // child begins with "Password=".
  EXPECT_EQ(children[0].rfind("Password=", 0), 0u);
  // Only the presence of a value is checked, not its form.
  EXPECT_GT(children[0].size(), std::string("Password=").size());
  EXPECT_EQ(Text(Page::kConnectionText), "Waiting...");
  EXPECT_EQ(Text(GrellPage::kFinishButton), "&Cancel");
  EXPECT_FALSE(Enabled(GrellPage::kBackButton));
  EXPECT_TRUE(page_->IsAttached());
  EXPECT_FALSE(sheet_->IsAttached());
  screen_.Shot(sheet_->m_hWnd, "waiting");
}

TEST_F(SourceProgressPageTest, TheConnectionIsShownFromTheUserInterfaceThread) {
  OpenSource();
  KYVEngineDriver& driver = *app_->GetEngineDriver();
  // The reply is in place before the event fires, because the page asks for the machine's name and
  // address only in answer to the event.
  Script(driver, "IsConnectionAlive", Control::kResponse,
         "<Alive>True</Alive><MachineName>DEST-PC</MachineName><MachineIP>127.0.0.3</MachineIP>");
  // The engine fires its event on a thread of its own.
  std::thread engine([&] { Control(driver)->FireConnected(1); });
  // The UI thread does not pump messages during this join, so FireConnected must return without
  // waiting for the UI thread, or the test would hang here.
  engine.join();
  const std::string shown = "Connected to destination: DEST-PC, 127.0.0.3";
  EXPECT_TRUE(PumpUntil([&] { return Text(Page::kConnectionText) == shown; }));
  EXPECT_EQ(Row(Row::kProgressValue), "- Connected");
  EXPECT_EQ(Text(Page::kHintText), "To disconnect from destination, click Cancel.");
  const std::vector<Received> asked = Sent("IsConnectionAlive");
  ASSERT_EQ(asked.size(), 1u);
  // The event came from the `engine` thread, yet the query must carry this thread's id, which
  // shows that the page moved the work over before asking.
  EXPECT_EQ(asked[0].thread, win::GetCurrentThreadId());
  screen_.Shot(sheet_->m_hWnd, "connected");

  Control(driver)->FireConnected(0);
  EXPECT_TRUE(PumpUntil([&] { return Text(Page::kConnectionText) == "Waiting..."; }));
  EXPECT_EQ(Row(Row::kProgressValue), "- Waiting");
}

TEST_F(SourceProgressPageTest, CancelAsksWhileADestinationIsConnected) {
  OpenSource();
  KYVEngineDriver& driver = *app_->GetEngineDriver();
  Control(driver)->FireConnected(1);
  // The connected state may arrive only through the message loop, so CanCancel is tried after the
  // page reports it.
  ASSERT_TRUE(PumpUntil([&] { return page_->IsConnectedToDestination(); }));
  // The answer is queued ahead of the call, since CanCancel does not return until its box is
  // answered.
  ui::Responder::Instance().AnswerNextBox("Proceed?", win::IDNO);
  EXPECT_FALSE(page_->CanCancel());
  EXPECT_TRUE(Sent("Cancel").empty());
  ui::Responder::Instance().AnswerNextBox("Proceed?", win::IDYES);
  EXPECT_TRUE(page_->CanCancel());
  // One box for each CanCancel call: the refusal did not suppress the second question.
  ASSERT_EQ(Shown().size(), 2u);
  EXPECT_EQ(Shown()[0].rfind("box:Another machine is currently connected to this machine", 0), 0u);
  EXPECT_FALSE(page_->IsAttached());
  // The cancel goes to the engine without waiting for it.
  driver.WaitUntilIdle();
  EXPECT_TRUE(PumpUntil([&] { return !Sent("Cancel").empty(); }));
}

TEST_F(SourceProgressPageTest, AServerThatDidNotStartIsTold) {
  OpenSource([](KYVEngineDriver& driver) {
    Script(driver, "CreateServer", Control::kFault, "10048", "address in use");
  });
  EXPECT_EQ(ActiveName(), "SourceProgressPage");
  // A single box, shown while the page was opening; OpenSource still finds the page active
  // afterwards.
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(Shown()[0].rfind("box:Failed to wait for a destination: ", 0), 0u) << Shown()[0];
  EXPECT_EQ(Row(Row::kProgressValue), "- Aborted");
  EXPECT_FALSE(page_->IsAttached());
  EXPECT_EQ(Text(GrellPage::kFinishButton), "&Cancel");
}

}  // namespace
