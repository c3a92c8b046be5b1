/*
 * Gives the engine's tests a machine of their own and a client's view of the engine. The suite
 * set-up makes a machine folder and registers the component servers and the engine in it; each
 * test then enters COM on that machine and creates engines by their registered name. A request
 * text built by Request goes through Send or Ask to ProcessXML, and what the receiver recorded
 * comes back, from Ask as a parsed reply. The folder is shared by the whole suite and goes away
 * after its last test.
 */
#include "engine/module/tests/engine_client.h"
#include "engine/module/tests/handlers/test_requests.h"

#include "servers/options/tests/options_machine.h"
#include "shared/xml/xml_dom_node.h"

namespace engine_client {

std::filesystem::path EngineClientTest::machine_dir_;

// Takes the first child whose whole node name matches. A missing element and an empty one both
// give an empty string, so a test that must tell them apart should look at Body.
std::string Reply::Value(const std::string& name) {
  for (XMLDOMNode child = envelope.GetBody().GetMethodElement().GetFirstChild(); child.IsValid();
       child = child.GetNextSibling()) {
    const win::UniqueBstr child_name(child.GetNodeName());
    if (win::BstrToAnsi(child_name.Get()) == name) {
      const win::UniqueBstr text(child.GetText());
      return win::BstrToAnsi(text.Get()).value_or(std::string());
    }
  }
  return std::string();
}

// Joins the XML of the method element's children in document order, without the method element
// itself.
std::string Reply::Body() {
  std::string body;
  for (XMLDOMNode child = envelope.GetBody().GetMethodElement().GetFirstChild(); child.IsValid();
       child = child.GetNextSibling()) {
    body += win::BstrToAnsi(win::UniqueBstr(child.GetXml()).Get()).value_or(std::string());
  }
  return body;
}

// The children go in as they are, without escaping, so the caller has to pass well-formed XML and
// escape its own values.
std::string Request(const std::string& method,
                    const std::string& children,
                    const std::string& name_space) {
  return "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
         "SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><SOAP-ENV:Body>"
         "<m:" +
         method + " xmlns:m=\"" + name_space + "\">" + children + "</m:" + method +
         "></SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

void EngineClientTest::SetUpTestSuite() {
  SetUpMachine(machine::MachineTraits{});
}

void EngineClientTest::SetUpMachine(const machine::MachineTraits& traits) {
  // A new folder for each suite: the process keeps what it read of a machine (its token) by
  // the machine's folder.
  static int suite = 0;
  // The process id keeps test programs that run side by side apart, the counter the suites within
  // one: the second suite of process 4711 uses vrnl-engine-4711-2.
  machine_dir_ = std::filesystem::temp_directory_path() /
                 ("vrnl-engine-" + std::to_string(::getpid()) + "-" + std::to_string(++suite));
  // An earlier process with the same id may have left its folder behind.
  std::filesystem::remove_all(machine_dir_);
  machine::CreateMachine(machine_dir_, traits);
  // The options file lies on the machine, not beside the test program where every test program
  // and every run would share it.
  machine::SetCurrentRoot(machine_dir_);
  options_testing::SetAppPath(options_testing::kProgramFolder);
  // The engine refuses to start while a class it requires is missing, so the servers are
  // registered along with the engine.
  for (const char* server : {"VrnlXmlParser", "KYVScript", "TalvoraStatusImpl", "KYVShortcutMap",
                             "KYVSecurity", "KYVXMLAccess"})
    ASSERT_TRUE(RunRegsvr32(Component(server))) << server;
  ASSERT_TRUE(RunRegsvr32(VRNL_BINARY_DIR "/tests/Components/KYVEngineImpl.so"));
}

void EngineClientTest::TearDownTestSuite() {
  std::error_code ignored;
  // The overload with an error code does not throw, so a folder that cannot be removed does not
  // fail the suite.
  std::filesystem::remove_all(machine_dir_, ignored);
}

void EngineClientTest::SetUp() {
  // Set again for each test, so that one that switched to another machine does not affect the
  // next.
  machine::SetCurrentRoot(machine_dir_);
  // S_FALSE would mean that COM was already initialised on this thread, so asking for S_OK also
  // catches a test that left it open.
  ASSERT_EQ(win::CoInitializeEx(nullptr, win::COINIT_MULTITHREADED), win::S_OK);
}

void EngineClientTest::TearDown() {
  win::CoUninitialize();
}

bool EngineClientTest::RunRegsvr32(const std::string& host_library, bool unregister) {
  // Registration runs in a process of its own, which learns the machine folder from VRNL_MACHINE.
  // The Z: prefix turns a host path such as /x/y.so into the Windows path Z:/x/y.so.
  const std::string command = "VRNL_MACHINE='" + machine_dir_.string() +
                              "' '" VRNL_REGSVR32 "' /s " + (unregister ? "/u " : "") +
                              "'Z:" + host_library + "' > /dev/null 2>&1";
  const int status = std::system(command.c_str());
  // A process ended by a signal has no exit code to go by and counts as failed.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string EngineClientTest::Component(const std::string& name) {
  return std::string(VRNL_COMPONENTS_DIR "/") + name + ".so";
}

win::ComPtr<IKYVEngine> EngineClientTest::CreateEngine() {
  win::CLSID clsid{};
  // Going through the ProgID tests the registration too, not just the class.
  EXPECT_EQ(win::CLSIDFromProgID(u"KYVEngineImpl.KYVEngine.1", &clsid), win::S_OK);
  win::ComPtr<IKYVEngine> engine;
  EXPECT_EQ(win::CoCreateInstance(clsid, nullptr, win::CLSCTX_INPROC_SERVER, IKYVEngine::kIid,
                                  engine.ReleaseAndGetVoidAddressOf()),
            win::S_OK);
  return engine;
}

win::ComPtr<ITalvoraXML> EngineClientTest::XmlOf(IKYVEngine* engine) {
  win::ComPtr<ITalvoraXML> xml;
  EXPECT_EQ(engine->QueryInterface(ITalvoraXML::kIid, xml.ReleaseAndGetVoidAddressOf()), win::S_OK);
  return xml;
}

EngineClientTest::Sent EngineClientTest::Send(IKYVEngine* engine, const std::string& request) {
  win::ComPtr<ITalvoraXML> receiver;
  win::CreateComObject<RecordingReceiver>(receiver.ReleaseAndGetAddressOf());
  const win::UniqueBstr text(win::AnsiToBstr(request));
  const win::HRESULT result = XmlOf(engine)->ProcessXML(text.Get(), receiver.Get());
  // The cast is valid because the receiver was created as a RecordingReceiver above. Only replies
  // that arrived before ProcessXML returned are sure to be among the texts.
  return {result, static_cast<RecordingReceiver*>(receiver.Get())->Texts()};
}

Reply EngineClientTest::Ask(IKYVEngine* engine, const std::string& request) {
  Sent sent = Send(engine, request);
  EXPECT_EQ(sent.result, win::S_OK);
  EXPECT_EQ(sent.replies.size(), 1u) << request;
  // The checks above do not end the test, so with no reply an empty text is parsed instead of
  // reading the front of an empty list.
  return Reply(sent.replies.empty() ? std::string() : sent.replies.front());
}

void EngineClientTest::ExpectRefusals(const std::vector<Refusal>& refusals) {
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(std::string(refusal.method) + ": " + refusal.name);
    // A new engine for each row keeps the executor set for one from reaching the next. A failed
    // ASSERT leaves the function, so the rows after it are not run.
    win::ComPtr<IKYVEngine> engine = CreateEngine();
    if (refusal.migrating) {
      ASSERT_FALSE(Ask(engine.Get(), Request(test_requests::kSetExecutor,
                                             "<Exists>true</Exists><Migratable>true</Migratable>"
                                             "<Client>false</Client><MultiUser>false</MultiUser>"
                                             "<Migrating>true</Migrating>"))
                       .IsFault());
    }
    Reply reply = Ask(engine.Get(), Request(refusal.method, refusal.children));
    ASSERT_TRUE(reply.IsFault());
    EXPECT_EQ(reply.FaultCode(), refusal.fault);
  }
}

win::ComPtr<ITalvoraStatus> EngineClientTest::StatusObjectOf(IKYVEngine* engine) {
  win::ComPtr<win::IUnknown> unknown;
  EXPECT_EQ(engine->get_Status(unknown.ReleaseAndGetAddressOf()), win::S_OK);
  win::ComPtr<ITalvoraStatus> status;
  if (unknown)
    unknown->QueryInterface(ITalvoraStatus::kIid, status.ReleaseAndGetVoidAddressOf());
  // Null when the engine gave no object or the object is no ITalvoraStatus.
  return status;
}

win::LONG EngineClientTest::Read(ITalvoraStatus* status,
                                 win::HRESULT (ITalvoraStatus::*get)(win::LONG*)) {
  // A getter that fails without writing leaves -1, which then shows up in the test's comparison.
  win::LONG value = -1;
  (status->*get)(&value);
  return value;
}

void OneEngineTest::SetUp() {
  EngineClientTest::SetUp();
  engine_ = CreateEngine();
}

void OneEngineTest::TearDown() {
  // The engine has to be released while COM is still up, since the base's TearDown calls
  // CoUninitialize.
  engine_ = nullptr;
  EngineClientTest::TearDown();
}

Reply OneEngineTest::Send(const std::string& method, const std::string& body) {
  return Ask(engine_.Get(), Request(method, body));
}

std::string OneEngineTest::Answer(const std::string& method, const std::string& body) {
  Reply reply = Send(method, body);
  // A fault is recorded as a failure, but the test goes on with the fault reply's body.
  EXPECT_FALSE(reply.IsFault()) << method << ": " << reply.FaultString();
  return reply.Body();
}

std::string BooleanElement(const char* name, bool value) {
  return std::string("<") + name + ">" + (value ? "true" : "false") + "</" + name + ">";
}

}  // namespace engine_client
