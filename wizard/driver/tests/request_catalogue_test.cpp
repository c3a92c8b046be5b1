// The request catalogue on the engine double: the child elements each request sends, in order,
// the password's form, and how the getters read replies.
#include <functional>

#include "shared/crypto/base64_format.h"
#include "shared/crypto/des_encryption.h"
#include "shared/crypto/encryption_key.h"
#include "wizard/driver/commands/connect_command.h"
#include "wizard/driver/commands/kyv_file_commands.h"
#include "wizard/driver/commands/migration_commands.h"
#include "wizard/driver/kyv_destination_driver.h"
#include "wizard/driver/kyv_source_driver.h"
#include "wizard/driver/requests/connection_requests.h"
#include "wizard/driver/requests/kyv_file_requests.h"
#include "wizard/driver/requests/log_path_requests.h"
#include "wizard/driver/requests/migration_requests.h"
#include "wizard/driver/requests/option_requests.h"
#include "wizard/driver/requests/path_requests.h"
#include "wizard/driver/tests/driver_fixture.h"

namespace driver_testing {
namespace {

using Control = IKYVEngineDoubleControl;
using RequestCatalogueTest = DoubleEngineTest;
using ChildList = std::vector<std::string>;

// Password encrypts with this key and the round trip test decrypts with it, so both must keep
// using the same eight bytes.
constexpr unsigned char kTestKey[8] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x08};

EncryptedString Password(const std::string& text) {
  return EncryptedString(text, DESEncryption(2), EncryptionKey(kTestKey, 8));
}

// A driver that accepts the method.
KYVEngineDriverPtr DriverFor(const std::string& method) {
  if (method == "CreateKYVFile")
    return KYVEngineDriverPtr(new CreateKYVFileDriver);
  if (method == "CreateServer")
    return KYVEngineDriverPtr(new ServerEngineDriver);
  if (method == "CreateClient")
    return KYVEngineDriverPtr(new ClientEngineDriver);
  // Methods not named above end up here, among them LoadKYVFile, SetOption, GetManifest and
  // Cancel. A new case whose method this driver does not accept needs a branch of its own.
  return KYVEngineDriverPtr(new ApplyKYVFileDriver);
}

// Deduces the request's type from the pointer, so the caller keeps the concrete type and can use
// its setters and getters. The returned pointer takes charge of the new object.
template <class Request>
ShareableReferenceCounterPtr<Request> Make(Request* request) {
  return ShareableReferenceCounterPtr<Request>(request);
}

TEST_F(RequestCatalogueTest, EachRequestSendsItsChildrenInOrder) {
  // "send" issues the request through a command or directly and returns whether that worked.
  // "method" also picks the driver, through DriverFor, and "children" lists the expected elements
  // as "Name=text" in the order they are sent.
  struct Case {
    const char* what;
    std::function<bool(const KYVEngineDriverPtr&)> send;
    std::string method;
    ChildList children;
  };
  const Case cases[] = {
      {"a minimal KYV file",
       [](const KYVEngineDriverPtr& d) {
         // Verify and Modify are written even when false, while a media type, title, description
         // or password that was not given leaves no element.
         return CreateKYVFileDriverCommand(d, "C:\\m.kyv").Execute(true);
       },
       "CreateKYVFile",
       {"Path=C:\\m.kyv", "Verify=false", "Modify=false"}},
      {"a spanned KYV file with every field",
       [](const KYVEngineDriverPtr& d) {
         // The empty password leaves no element even though the other fields are filled in.
         return CreateKYVFileDriverCommand(d, "C:\\m.kyv", "Spanning", 650, EncryptedString(), true,
                                           true, "Title", "Desc")
             .Execute(true);
       },
       "CreateKYVFile",
       {"Path=C:\\m.kyv", "MediaType=Spanning", "SpanningSizeKB=650", "KYVFileTitle=Title",
        "KYVFileDesc=Desc", "Verify=true", "Modify=true"}},
      {"media type spanning in lower case",
       [](const KYVEngineDriverPtr& d) {
         // The media type is passed on as written, but the size of 650 is dropped: only the exact
         // spelling "Spanning" brings a SpanningSizeKB element with it.
         return CreateKYVFileDriverCommand(d, "C:\\m.kyv", "spanning", 650, EncryptedString(),
                                           false, false, "", "")
             .Execute(true);
       },
       "CreateKYVFile",
       {"Path=C:\\m.kyv", "MediaType=spanning", "Verify=false", "Modify=false"}},
      {"spanning without a size",
       [](const KYVEngineDriverPtr& d) {
         // This shorter constructor takes no size, and the request then goes out without
         // SpanningSizeKB instead of with a zero or default size.
         return CreateKYVFileDriverCommand(d, "C:\\m.kyv", "Spanning", EncryptedString())
             .Execute(true);
       },
       "CreateKYVFile",
       {"Path=C:\\m.kyv", "MediaType=Spanning", "Verify=false", "Modify=false"}},
      {"spanning with a negative size",
       [](const KYVEngineDriverPtr& d) {
         // A negative size is treated like a missing one: the media type stays and the size
         // element is left out.
         return CreateKYVFileDriverCommand(d, "C:\\m.kyv", "Spanning", -1, EncryptedString(), false,
                                           false, "", "")
             .Execute(true);
       },
       "CreateKYVFile",
       {"Path=C:\\m.kyv", "MediaType=Spanning", "Verify=false", "Modify=false"}},
      {"loading without a password",
       [](const KYVEngineDriverPtr& d) {
         // Loading differs from creating a file or connecting: an empty password is still sent, as
         // an empty Password element.
         return LoadKYVFileCommand(d, "C:\\m.kyv", EncryptedString()).Execute(true);
       },
       "LoadKYVFile",
       {"Path=C:\\m.kyv", "Password="}},
      {"checking without a password",
       [](const KYVEngineDriverPtr& d) {
         return CheckStorageSecurityCommand(d, "C:\\m.kyv", EncryptedString()).Execute(true);
       },
       "CheckStorageSecurity",
       {"Path=C:\\m.kyv", "Password="}},
      {"connecting without a password",
       [](const KYVEngineDriverPtr& d) {
         // No Password element appears here, so the engine sees a different request from the one
         // loading sends with an empty password.
         return ConnectCommand(d, "127.0.0.2", EncryptedString()).Execute(true);
       },
       "CreateClient",
       {"IpAddress=127.0.0.2"}},
      {"a server without a password",
       [](const KYVEngineDriverPtr& d) {
         // Setting an empty password explicitly has the same effect as not setting one: the
         // request has no children at all.
         auto request = Make(new StartServerRequest);
         request->SetPassword(EncryptedString());
         return d->Send(request);
       },
       "CreateServer",
       {}},
      {"an option read",
       [](const KYVEngineDriverPtr& d) {
         // Send's result is set aside because no option reply is scripted here. The case is only
         // about what the request contains.
         auto request = Make(new GetOptionRequest);
         request->SetName("UDP Port");
         request->SetType("INTEGER");
         d->Send(request);
         return true;
       },
       "GetOption",
       {"Name=UDP Port", "Type=INTEGER"}},
      {"a yes/no option written",
       [](const KYVEngineDriverPtr& d) {
         // Each typed setter fills the same Value element. Here the boolean is written as the word
         // "true", and in the next case the number as decimal digits.
         auto request = Make(new SetOptionRequest);
         request->SetName("Enable Broadcasting");
         request->SetType("BOOLEAN");
         request->SetBooleanValue(true);
         return d->Send(request);
       },
       "SetOption",
       {"Name=Enable Broadcasting", "Type=BOOLEAN", "Value=true"}},
      {"a number option written",
       [](const KYVEngineDriverPtr& d) {
         auto request = Make(new SetOptionRequest);
         request->SetName("UDP Port");
         request->SetType("INTEGER");
         request->SetIntegerValue(5150);
         return d->Send(request);
       },
       "SetOption",
       {"Name=UDP Port", "Type=INTEGER", "Value=5150"}},
      {"two log paths, in the order set",
       [](const KYVEngineDriverPtr& d) {
         // The elements follow the order of the setter calls, with the network path first, and a
         // path that was not set is not sent.
         auto request = Make(new SetCurrentLogPathsRequest);
         request->SetNetworkLogPath("C:\\n.log");
         request->SetEventLogPath("C:\\e.log");
         return d->Send(request);
       },
       "SetCurrentLogPaths",
       {"NetworkLogPath=C:\\n.log", "EventLogPath=C:\\e.log"}},
      {"a migration started",
       [](const KYVEngineDriverPtr& d) { return d->Send(Make(new StartMigratingRequest(false))); },
       "StartMigrating",
       {"Wait=false"}},
      {"the install path",
       [](const KYVEngineDriverPtr& d) {
         return d->Send(Make(new SetInstallPathRequest("C:\\Program Files\\Varnell Tan")));
       },
       "SetInstallPath",
       {"Path=C:\\Program Files\\Varnell Tan"}},
      {"a manifest",
       [](const KYVEngineDriverPtr& d) {
         // The manifest request names its file in KYVFilePath, not in Path as the other file
         // requests do.
         return GetFileSummaryDriverCommand(d, "C:\\m.kyv").Execute(true);
       },
       "GetManifest",
       {"KYVFilePath=C:\\m.kyv"}},
      {"a template",
       [](const KYVEngineDriverPtr& d) {
         return LoadTemplateCommand(d, "C:\\t.qmt").Execute(true);
       },
       "LoadTemplate",
       {"Path=C:\\t.qmt"}},
      {"a cancel",
       [](const KYVEngineDriverPtr& d) { return CancelCommand(d).Execute(true); },
       "Cancel",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own driver, so the requests recorded below belong to this case alone.
    KYVEngineDriverPtr driver = DriverFor(c.method);
    EXPECT_TRUE(c.send(driver));
    const std::vector<Received> received = Requests(*driver);
    // The count has to be asserted before element 0 is read. A failure here ends the test, so the
    // cases after it do not run.
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].method, c.method);
    EXPECT_EQ(DoubleEngineTest::Children(received[0]), c.children);
  }
}

TEST_F(RequestCatalogueTest, APasswordTravelsAsTheBase64OfItsCipherBlocks) {
  // The lengths 1, 8, 9 and 16 lie on both sides of the 8-byte DES block. Up to 8 characters give
  // one block, whose 8 bytes take 12 base64 characters; 9 to 16 give two blocks, whose 16 bytes
  // take 24. A text that fills its block exactly gets no further block.
  for (const std::string text : {"a", "12345678", "123456789", "sixteen chars!!!"}) {
    SCOPED_TRACE(text);
    KYVEngineDriverPtr driver(new ClientEngineDriver);
    ASSERT_TRUE(ConnectCommand(driver, "127.0.0.2", Password(text)).Execute(true));
    const ChildList children = DoubleEngineTest::Children(Requests(*driver).at(0));
    ASSERT_EQ(children.size(), 2u);
    // Cuts at the first "=", which ends the element's name. Base64 may itself end in "=", so
    // searching from the back would cut into the value.
    const std::string base64 = children[1].substr(children[1].find('=') + 1);
    EXPECT_EQ(base64.size(), text.size() <= 8 ? 12u : 24u);
    // The engine, holding the same key, reads the text back from the cipher bytes alone.
    unsigned char cipher[16] = {};
    // Sixteen bytes hold the two blocks of the longest text above; a longer test text needs a
    // larger buffer. The decoded length is passed for both counts below because the plain text's
    // length is not sent: for "a" the receiver sees 8 bytes, not 1.
    const std::size_t length = Base64Format(false).Decode(base64, cipher, sizeof cipher);
    EXPECT_EQ(EncryptedString(static_cast<int>(length), cipher, static_cast<int>(length))
                  .Decrypt(DESEncryption(2), EncryptionKey(kTestKey, 8)),
              text);
  }
}

TEST_F(RequestCatalogueTest, GettersReadTheirTextsAndDefaults) {
  KYVEngineDriverPtr driver(new KYVEngineDriver(KYVEngineDriver::kDefaultName));
  // Scripts the answer again before each send, so one driver can serve every check. Send's result
  // is ignored because some of these replies are incomplete on purpose, and the request is
  // returned so its getters can be read.
  const auto option = [&](const std::string& children) {
    Script(*driver, "GetOption", Control::kResponse, children);
    auto request = Make(new GetOptionRequest);
    request->SetName("Any");
    request->SetType("BOOLEAN");
    driver->Send(request);
    return request;
  };
  // "true" is accepted in either of these spellings, as is "1"; other words, such as "yes", read
  // as false. An empty Value also reads as false, yet the reply counts as complete because the
  // element is there.
  const std::pair<std::string, bool> flags[] = {{"true", true}, {"True", true},   {"1", true},
                                                {"0", false},   {"False", false}, {"yes", false},
                                                {"", false}};
  for (const auto& [text, value] : flags) {
    auto request = option("<Name>Any</Name><Type>BOOLEAN</Type><Value>" + text + "</Value>");
    EXPECT_EQ(request->GetBooleanValue(), value) << text;
    EXPECT_TRUE(request->IsReplyComplete()) << text;
  }

  EXPECT_EQ(option("<Name>Any</Name><Type>INTEGER</Type><Value>42</Value>")->GetIntegerValue(), 42);
  // A Value that is present but not a number reads as 0, while a missing Value reads as -1, so a
  // caller can tell the two apart.
  EXPECT_EQ(option("<Name>Any</Name><Type>INTEGER</Type><Value>none</Value>")->GetIntegerValue(),
            0);
  auto missing = option("<Name>Any</Name><Type>INTEGER</Type>");
  EXPECT_EQ(missing->GetIntegerValue(), -1);
  EXPECT_FALSE(missing->IsReplyComplete());
  // A true "Success" and a value do not make a reply without the option's name complete.
  auto nameless = option("<Type>INTEGER</Type><Value>1</Value>");
  // The status and completeness are separate answers: kSucceeded says that the engine carried out
  // the call, not that the reply has all its parts.
  EXPECT_EQ(nameless->Status(), KYVEngineRequestPackage::kSucceeded);
  EXPECT_FALSE(nameless->IsReplyComplete());

  Script(*driver, "GetManifest", Control::kResponse,
         "<KYVFileCompName>SOURCE-PC</KYVFileCompName><KYVFileNumFiles>many</KYVFileNumFiles>"
         "<KYVFileNumRegVal>12</KYVFileNumRegVal>");
  auto manifest = Make(new GetFileSummaryRequest);
  manifest->SetKYVFilePath("C:\\m.kyv");
  ASSERT_TRUE(driver->Send(manifest));
  EXPECT_EQ(manifest->GetComputerName(), "SOURCE-PC");
  EXPECT_EQ(manifest->GetDomain(), "");
  // Manifest counts have a different default from the option's integer: a missing count reads as
  // 0, not -1, and so does the unreadable "many". A count of 0 therefore does not prove that the
  // engine reported none.
  EXPECT_EQ(manifest->GetNumDirectories(), 0);
  EXPECT_EQ(manifest->GetNumFiles(), 0);
  EXPECT_EQ(manifest->GetNumRegistryValues(), 12);
}

TEST_F(RequestCatalogueTest, LogPathsAreCompleteOnlyWithAllThree) {
  // This request needs no children, so it counts as complete even with its bag emptied.
  GetCurrentLogPathsRequest unsent;
  unsent.GetRequest().Clear();
  EXPECT_TRUE(unsent.IsRequestComplete());

  KYVEngineDriverPtr driver(new KYVEngineDriver(KYVEngineDriver::kDefaultName));
  const std::string two =
      "<EventLogPath>C:\\e.log</EventLogPath><DebugLogPath>C:\\d.log</DebugLogPath>";
  // The three paths required are the event, debug and network logs. The undo path does not stand
  // in for the network path, so the second list also has three elements and is still incomplete.
  for (const std::string& children : {two, two + "<UndoLogPath>C:\\u.log</UndoLogPath>",
                                      two + "<NetworkLogPath>C:\\n.log</NetworkLogPath>"}) {
    Script(*driver, "GetCurrentLogPaths", Control::kResponse, children);
    auto request = Make(new GetCurrentLogPathsRequest);
    const bool complete = children.find("NetworkLogPath") != std::string::npos;
    // An incomplete reply makes Send return false even though the engine answered. The paths that
    // did arrive can still be read, as the event log check below shows for all three lists.
    EXPECT_EQ(driver->Send(request), complete) << children;
    EXPECT_EQ(request->IsReplyComplete(), complete) << children;
    EXPECT_EQ(request->GetEventLogPath(), "C:\\e.log");
  }
}

}  // namespace
}  // namespace driver_testing
