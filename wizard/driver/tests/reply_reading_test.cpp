// How a driver reads the engine's replies back into a package, on the engine double.
#include "wizard/driver/tests/driver_fixture.h"

namespace driver_testing {
namespace {

using Control = IKYVEngineDoubleControl;
using ReplyReadingTest = DoubleEngineTest;

// Leaves out the XML declaration, so a case that wants one puts it in front itself. The body is
// inserted as it stands and must already be valid markup.
std::string Envelope(const std::string& body) {
  return "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">"
         "<SOAP-ENV:Body>" +
         body + "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

TEST_F(ReplyReadingTest, RepliesGiveTheExecuteResultStatusAndReplyBag) {
  // The meaning of "first" and "second" depends on "kind": the method's child elements for a
  // response, the fault code and fault string for a fault, the complete reply text for kText.
  // "executed" is what Send returns, and "status" is the package's state afterwards.
  struct Case {
    const char* what;
    win::LONG kind;
    std::string first;
    std::string second;
    win::HRESULT result;
    bool executed;
    std::int32_t status;
    std::vector<std::pair<const char*, const char*>> reply;
  };
  // A fault still counts as an executed call: Send returns true and only the status says kFailed.
  // An empty fault string does not make a failure, so that reply ends as kSucceeded with the
  // method's own values in the bag. Where no reply can be read, Send returns false and the package
  // stays at kSent.
  const Case cases[] = {
      {"a response",
       Control::kResponse,
       "<Name>a</Name><Value>7</Value>",
       "",
       win::S_OK,
       true,
       KYVEngineRequestPackage::kSucceeded,
       {{"Method", "TestResponse"}, {"Name", "a"}, {"Value", "7"}}},
      {"a fault",
       Control::kFault,
       "87",
       "The parameter is incorrect.",
       win::S_OK,
       true,
       KYVEngineRequestPackage::kFailed,
       {{"Method", "TestResponse"},
        {"faultcode", "87"},
        {"faultstring", "The parameter is incorrect."}}},
      {"a fault without fault string",
       Control::kText,
       "<?xml version=\"1.0\"?>" +
           Envelope("<m:TestResponse xmlns:m=\"urn:x\"><Value>1</Value></m:TestResponse>"
                    "<SOAP-ENV:Fault><faultcode>5</faultcode><faultstring/></SOAP-ENV:Fault>"),
       "",
       win::S_OK,
       true,
       KYVEngineRequestPackage::kSucceeded,
       {{"Method", "TestResponse"}, {"Value", "1"}}},
      {"text that is no XML",
       Control::kText,
       "<<<",
       "",
       win::S_OK,
       false,
       KYVEngineRequestPackage::kSent,
       {}},
      {"XML without the envelope",
       Control::kText,
       "<Reply><Value>1</Value></Reply>",
       "",
       win::S_OK,
       false,
       KYVEngineRequestPackage::kSent,
       {}},
      {"a body without method",
       Control::kText,
       Envelope(""),
       "",
       win::S_OK,
       false,
       KYVEngineRequestPackage::kSent,
       {}},
      {"a failing call",
       Control::kFailure,
       "",
       "",
       win::E_FAIL,
       false,
       KYVEngineRequestPackage::kSent,
       {}},
      {"a refused call",
       Control::kFailure,
       "",
       "",
       win::E_ABORT,
       false,
       KYVEngineRequestPackage::kSent,
       {}},
  };
  for (const Case& c : cases) {
    // A new driver for each case keeps the scripted answer and the recorded requests of one case
    // out of the next, which the count of one at the end of the loop relies on.
    KYVEngineDriverPtr driver = MakeDriver({"Test"});
    Script(*driver, "Test", c.kind, c.first, c.second, c.result);
    TestPackagePtr package = Package("Test");
    EXPECT_EQ(driver->Send(package), c.executed) << c.what;
    EXPECT_EQ(package->Status(), c.status) << c.what;
    // Only the listed names are looked up, so additional properties in the bag would go unnoticed
    // here.
    for (const auto& [name, text] : c.reply) {
      EXPECT_EQ(package->Reply(name), text) << c.what << ": " << name;
    }
    // An empty expected list is a check of its own: a reply that could not be read must leave
    // nothing behind in the bag.
    if (c.reply.empty()) {
      EXPECT_EQ(package->GetReply().GetCount(), 0) << c.what;
    }
    // The engine sees exactly one request in the failing cases too, so a failed call is not tried
    // again.
    EXPECT_EQ(Requests(*driver).size(), 1u) << c.what;
  }
}

TEST_F(ReplyReadingTest, AReplyCharacterWithoutANSIByteFailsTheCall) {
  KYVEngineDriverPtr driver = MakeDriver({"Test"});
  const std::u16string reply =
      u"<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">"
      u"<SOAP-ENV:Body><m:TestResponse xmlns:m=\"urn:x\"><Value>\u03A9</Value>"
      u"</m:TestResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>";
  // The reply holds U+03A9, so it is kept in UTF-16 and scripted through the control interface
  // directly. Both strings stay owned by this test until the call has returned.
  const win::UniqueBstr name(win::AnsiToBstr("Test"));
  const win::UniqueBstr text(win::WideToBstr(reply));
  ASSERT_EQ(Control(*driver)->Script(name.Get(), Control::kText, text.Get(), nullptr, win::S_OK, 0),
            win::S_OK);
  TestPackagePtr package = Package("Test");
  EXPECT_FALSE(driver->Send(package));
  EXPECT_EQ(package->Status(), KYVEngineRequestPackage::kSent);
  EXPECT_EQ(package->GetReply().GetCount(), 0);
}

// The driver is made with the same empty method name, so the refusal comes from the package being
// incomplete and not from a method the driver does not know.
TEST_F(ReplyReadingTest, AnIncompletePackageIsNeverSent) {
  KYVEngineDriverPtr driver = MakeDriver({""});
  TestPackagePtr package = Package("");
  EXPECT_FALSE(driver->Send(package));
  EXPECT_FALSE(driver->Post(package));
  // Post may leave work to be done later. Without this wait, a package queued by mistake could
  // reach the engine after the check for no requests had already passed.
  driver->WaitUntilIdle();
  EXPECT_EQ(package->Status(), KYVEngineRequestPackage::kNotSent);
  EXPECT_TRUE(Requests(*driver).empty());
}

// Replies are added to the bag and do not replace one another. Reply returns the first match, "1",
// so the second answer can be found only by walking the bag.
TEST_F(ReplyReadingTest, APackageSentTwiceKeepsBothReplies) {
  KYVEngineDriverPtr driver = MakeDriver({"Test"});
  Script(*driver, "Test", Control::kResponse, "<Value>1</Value>");
  TestPackagePtr package = Package("Test");
  ASSERT_TRUE(driver->Send(package));
  Script(*driver, "Test", Control::kResponse, "<Value>2</Value>");
  ASSERT_TRUE(driver->Send(package));
  std::vector<std::string> values;
  for (ValuePropertyManager::Iterator it = package->GetReply().GetIterator(); it.IsValid();
       it.Next())
    if (it.Current().GetName() == "Value")
      values.push_back(it.Current().GetText());
  EXPECT_EQ(values, (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(package->Reply("Value"), "1");
}

TEST_F(ReplyReadingTest, ExpandingAPathKeepsItWhenTheEngineGivesNothing) {
  struct Case {
    const char* what;
    std::string path;
    win::LONG kind;
    std::string answer;
    std::string expanded;
    std::size_t requests;
  };
  // The first case scripts an answer that differs from its path, so getting "C:\Data" back with
  // zero requests shows that a path without a variable never reaches the engine. In the last two
  // the engine is asked once but gives no path, and the caller gets the original text.
  const Case cases[] = {
      {"no variable", "C:\\Data", Control::kResponse, "<Path>X:\\</Path>", "C:\\Data", 0},
      {"expanded", "%WINDIR%\\a", Control::kResponse, "<Path>C:\\WINDOWS\\a</Path>",
       "C:\\WINDOWS\\a", 1},
      {"empty answer", "%WINDIR%\\a", Control::kResponse, "<Path/>", "%WINDIR%\\a", 1},
      {"fault", "%WINDIR%\\a", Control::kFault, "203", "%WINDIR%\\a", 1},
  };
  for (const Case& c : cases) {
    KYVEngineDriverPtr driver = MakeDriver({"GetExpandEnvironmentPath"});
    // The second text is the fault string, so it is filled in only for the fault case.
    Script(*driver, "GetExpandEnvironmentPath", c.kind, c.answer,
           c.kind == Control::kFault ? "The system could not find the environment option." : "");
    EXPECT_EQ(driver->ExpandEnvironmentPath(c.path), c.expanded) << c.what;
    EXPECT_EQ(Requests(*driver).size(), c.requests) << c.what;
  }
}

}  // namespace
}  // namespace driver_testing
