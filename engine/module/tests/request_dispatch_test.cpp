// Requests sent to the engine built with the test handlers: how they reach a handler, how they
// are answered, and what is refused before any handler runs.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "engine/module/tests/engine_client.h"
#include "engine/module/tests/handlers/test_requests.h"
#include "shared/errors/system_error.h"

namespace engine_client {
namespace {

// How soon an envelope beyond the limits is answered: refused before it is parsed. Code built
// with AddressSanitizer copies the request several times slower.
#if defined(__SANITIZE_ADDRESS__)
#define VRNL_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Reached with compilers that offer __has_feature, such as Clang; GCC is caught by the macro
// tested first. The test is nested because a preprocessor without that feature could not parse the
// call in the same condition.
#define VRNL_ADDRESS_SANITIZER 1
#endif
#endif
#ifdef VRNL_ADDRESS_SANITIZER
constexpr auto kRefusedWithin = std::chrono::seconds(5);
#else
constexpr auto kRefusedWithin = std::chrono::seconds(1);
#endif

using RequestDispatchTest = EngineClientTest;

// The wrapper takes ownership of the string that the status object hands out and frees it on
// return. A text that cannot be converted gives an empty string.
std::string StatusTextOf(IKYVEngine* engine) {
  win::UniqueBstr text;
  EngineClientTest::StatusObjectOf(engine)->get_StatusText(text.ReleaseAndGetAddressOf());
  return win::BstrToAnsi(text.Get()).value_or(std::string());
}

TEST_F(RequestDispatchTest, AnUnknownMethodIsAnsweredWithOneFaultOfErrorOne) {
  win::ComPtr<IKYVEngine> engine = CreateEngine();
  Reply reply = Ask(engine.Get(), Request("NoSuchMethod", "<Path>C:\\x</Path>"));
  EXPECT_EQ(reply.MethodName(), "NoSuchMethodResponse");
  ASSERT_TRUE(reply.IsFault());
  EXPECT_EQ(reply.FaultCode(), "1");
  EXPECT_EQ(reply.FaultString(), SystemError(1).Message());
  // The fault carries the refused request in its detail, so a client can see what was not
  // understood. The wrapper owns and frees the returned string.
  const win::UniqueBstr detail(reply.envelope.GetBody().GetFault().GetDetail().GetXml());
  EXPECT_NE(win::BstrToAnsi(detail.Get())->find("<Path>C:\\x</Path>"), std::string::npos);
}

TEST_F(RequestDispatchTest, TextsThatAreNoRequestOfTheEngineAreRefusedWithoutReply) {
  struct Case {
    const char* what;
    std::string text;
    win::HRESULT expected;
  };
  // The first row is a sound envelope with a known method, so its namespace alone causes the
  // refusal. The other two fail earlier, one for not being an envelope and one for not being XML.
  const Case cases[] = {
      {"another namespace", Request(test_requests::kRunAtOnce, "", "urn:other/SOAP"),
       win::E_INVALIDARG},
      {"no envelope", "<a>not soap</a>", win::E_INVALIDARG},
      {"not XML", "<<<", win::E_INVALIDARG},
  };
  win::ComPtr<IKYVEngine> engine = CreateEngine();
  for (const Case& c : cases) {
    Sent sent = Send(engine.Get(), c.text);
    EXPECT_EQ(sent.result, c.expected) << c.what;
    EXPECT_TRUE(sent.replies.empty()) << c.what;
  }
  // The namespace is compared without regard to case.
  std::string upper = kKYVEngineNamespace;
  // The cast to unsigned char is needed because toupper is undefined for negative values, which a
  // plain char can hold.
  for (char& ch : upper)
    ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  EXPECT_EQ(
      Ask(engine.Get(), Request(test_requests::kRunAtOnce, "", upper)).Value("OnCallingThread"),
      "true");
}

// Envelopes beyond the limits get a fault of error 13 in their method's response at once, before
// any parsing; one within them is answered by its handler.
TEST_F(RequestDispatchTest, EnvelopesBeyondTheLimitsAreRefusedWithAFaultBeforeParsing) {
  const std::string method = test_requests::kRunAtOnce;
  // Puts attributes into the start tag of the method by inserting them before its namespace
  // declaration. This depends on Request writing " xmlns:m=" there; without that text, insert
  // would throw.
  auto with_tag = [&](const std::string& attributes, const std::string& children) {
    std::string text = Request(method, children);
    text.insert(text.find(" xmlns:m="), attributes);
    return text;
  };
  // The counter makes each name different (a0, a1 and so on), since a repeated attribute would be
  // malformed XML and could be refused for that instead.
  std::string many_attributes;
  for (int i = 0; i < 400000; ++i)
    many_attributes += " a" + std::to_string(i) + "=\"\"";
  auto nested = [](int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i)
      text += "<e>";
    for (int i = 0; i < depth; ++i)
      text += "</e>";
    return text;
  };
  struct Case {
    const char* what;
    std::string text;
    bool refused;
  };
  // Envelope, body and method are three levels themselves, so 254 nested elements make 257 and 253
  // make 256, one on each side of the limit. The sizes are binary: 11 << 20 is 11,534,336
  // characters.
  const Case cases[] = {
      {"400,000 attributes", with_tag(many_attributes, ""), true},
      {"an 11 MB comment", Request(method, "<!--" + std::string(11 << 20, 'c') + "-->"), true},
      {"an 11 MB attribute value", with_tag(" a=\"" + std::string(11 << 20, 'v') + "\"", ""), true},
      {"a 50 MB text", Request(method, "<Text>" + std::string(50 << 20, 't') + "</Text>"), true},
      {"257 levels", Request(method, nested(254)), true},
      {"256 levels", Request(method, nested(253)), false},
      {"an 8 MB text", Request(method, "<Text>" + std::string(8000000, 't') + "</Text>"), false},
  };
  win::ComPtr<IKYVEngine> engine = CreateEngine();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Taken before the request is sent, so the measured time includes handing the large text over
    // to the engine.
    const auto start = std::chrono::steady_clock::now();
    Reply reply = Ask(engine.Get(), c.text);
    EXPECT_EQ(reply.MethodName(), method + "Response");
    EXPECT_EQ(reply.IsFault(), c.refused);
    // Requests within the limits are parsed and handled, so neither the fault code nor the time
    // limit applies to them.
    if (!c.refused)
      continue;
    EXPECT_EQ(reply.FaultCode(), "13");
    EXPECT_LT(std::chrono::steady_clock::now() - start, kRefusedWithin);
  }
}

TEST_F(RequestDispatchTest, ACallFromInsideAReplyIsRefusedAsNested) {
  win::ComPtr<IKYVEngine> engine = CreateEngine();
  win::ComPtr<ITalvoraXML> xml = XmlOf(engine.Get());
  win::ComObject<RecordingReceiver>* receiver = nullptr;
  ASSERT_EQ(win::ComObject<RecordingReceiver>::CreateInstance(&receiver), win::S_OK);
  // Holds a reference for the whole test, which keeps the raw pointer used below valid.
  win::ComPtr<ITalvoraXML> held(receiver);
  // Starts as success, which is not the expected value, so the test also fails if the callback
  // does not run.
  win::HRESULT nested = win::S_OK;
  // Sends a second request while the first is still delivering its reply. The inner call has no
  // receiver, so its return value is the way to see the refusal.
  receiver->on_receive = [&] {
    const win::UniqueBstr again(win::AnsiToBstr(Request(test_requests::kRunAtOnce)));
    nested = xml->ProcessXML(again.Get(), nullptr);
  };
  const win::UniqueBstr text(win::AnsiToBstr(Request(test_requests::kRunAtOnce)));
  // The outer call must not suffer from the refused inner one: it still succeeds and delivers its
  // single reply.
  EXPECT_EQ(xml->ProcessXML(text.Get(), receiver), win::S_OK);
  EXPECT_EQ(nested, win::E_ABORT);
  EXPECT_EQ(receiver->Texts().size(), 1u);
  EXPECT_EQ(xml->ProcessXML(nullptr, nullptr), win::E_POINTER);
}

// The same question goes to two handlers, and the thread that answers is what tells them apart.
TEST_F(RequestDispatchTest, HandlersRunAtOnceOrQueuedOnTheRunner) {
  win::ComPtr<IKYVEngine> engine = CreateEngine();
  EXPECT_EQ(Ask(engine.Get(), Request(test_requests::kRunAtOnce)).Value("OnCallingThread"), "true");
  EXPECT_EQ(Ask(engine.Get(), Request(test_requests::kRunQueued)).Value("OnCallingThread"),
            "false");
}

TEST_F(RequestDispatchTest, ARequestIsAnsweredAtMostOnce) {
  win::ComPtr<IKYVEngine> engine = CreateEngine();
  Reply reply = Ask(engine.Get(), Request(test_requests::kRespondTwice));
  EXPECT_EQ(reply.Value("Answer"), "1");
  // The handler's second answer was refused; it wrote so into the status.
  EXPECT_EQ(StatusTextOf(engine.Get()), "0");
}

TEST_F(RequestDispatchTest, ACancelledStatusWithAnErrorTurnsTheResponseIntoAFault) {
  win::ComPtr<IKYVEngine> engine = CreateEngine();
  // The handler itself reports no failure. The 5 comes from the cancelled status, and the fault
  // text has to match the system message of that code.
  Reply reply = Ask(engine.Get(), Request(test_requests::kFailThroughStatus));
  EXPECT_EQ(reply.MethodName(), "TestFailThroughStatusResponse");
  ASSERT_TRUE(reply.IsFault());
  EXPECT_EQ(reply.FaultCode(), "5");
  EXPECT_EQ(reply.FaultString(), SystemError(5).Message());
}

TEST_F(RequestDispatchTest, AReplyThatCannotBeWrittenIsAnsweredWithFault87) {
  win::ComPtr<IKYVEngine> engine = CreateEngine();
  // The failure appears while the answer is being written, after the handler has done its work,
  // and the client must still get a reply: a fault with 87.
  Reply reply = Ask(engine.Get(), Request(test_requests::kUnwritableReply));
  ASSERT_TRUE(reply.IsFault());
  EXPECT_EQ(reply.FaultCode(), "87");
}

}  // namespace
}  // namespace engine_client
