// The client side of the engine's tests: one sample machine per test program on which regsvr32
// registered every server the engine needs and the engine built with the test handlers; the
// engine created by its ProgID; SOAP requests in the engine's namespace and the replies a
// receiver got.
#ifndef ENGINE_MODULE_TESTS_ENGINE_CLIENT_H_
#define ENGINE_MODULE_TESTS_ENGINE_CLIENT_H_

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "engine/module/kyv_engine_interfaces.h"
#include "platform/com/bstr.h"
#include "platform/com/com_object.h"
#include "platform/com/runtime.h"
#include "platform/machine/machine_root.h"
#include "platform/machine/machine_setup.h"
#include "shared/process/talvora_status_interface.h"
#include "shared/request/response_policies.h"
#include "shared/request/talvora_xml_impl.h"
#include "shared/xml/soap_envelope.h"

namespace engine_client {

// Records every text it receives; `on_receive`, when set, runs inside ProcessXML.
class RecordingReceiver : public win::ComObjectRoot,
                          public TTalvoraXMLImpl<NoProblem<ITalvoraXML>> {
 public:
  static const win::InterfaceEntry* InterfaceMap() {
    static const win::InterfaceEntry map[] = {
        win::InterfaceEntryOf<RecordingReceiver, win::IUnknown, ITalvoraXML>(),
        win::InterfaceEntryOf<RecordingReceiver, win::IDispatch, ITalvoraXML>(),
        win::InterfaceEntryOf<RecordingReceiver, ITalvoraXML>(),
        {}};
    return map;
  }

  std::vector<std::string> Texts() {
    std::lock_guard<std::mutex> guard(mutex_);
    return texts_;
  }

  std::function<void()> on_receive;

 protected:
  win::HRESULT HandleXML(win::BSTR xml, ITalvoraXML*, bool* handled) override {
    {
      std::lock_guard<std::mutex> guard(mutex_);
      texts_.push_back(win::BstrToAnsi(xml).value_or(std::string()));
    }
    *handled = true;
    if (on_receive)
      on_receive();
    return win::S_OK;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> texts_;
};

// A reply as the client reads it.
struct Reply {
  explicit Reply(const std::string& text) : envelope(text) {}

  bool IsFault() { return envelope.GetBody().HasFault(); }
  std::string FaultCode() { return envelope.GetBody().GetFault().GetFaultCode(); }
  std::string FaultString() { return envelope.GetBody().GetFault().GetFaultString(); }
  std::string MethodName() { return envelope.GetBody().GetMethodName(false); }
  // The text of the response element's child `name`; "" when there is none.
  std::string Value(const std::string& name);
  // The XML of the response element's children.
  std::string Body();

  SOAPEnvelope envelope;
};

// A request text: `children` is the XML inside the method element.
std::string Request(const std::string& method,
                    const std::string& children = std::string(),
                    const std::string& name_space = kKYVEngineNamespace);

class EngineClientTest : public ::testing::Test {
 public:
  // The machine of this test program, made once with every server registered.
  static void SetUpTestSuite();
  // The same on a machine of these traits.
  static void SetUpMachine(const machine::MachineTraits& traits);
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;

  // regsvr32 run on the machine (with /u when `unregister`); true when it succeeded.
  static bool RunRegsvr32(const std::string& host_library, bool unregister = false);
  static std::string Component(const std::string& name);

  // A new engine made by its ProgID.
  static win::ComPtr<IKYVEngine> CreateEngine();
  static win::ComPtr<ITalvoraXML> XmlOf(IKYVEngine* engine);

  // Sends the request to the engine with a new receiver: the HRESULT and the texts received.
  struct Sent {
    win::HRESULT result;
    std::vector<std::string> replies;
  };
  static Sent Send(IKYVEngine* engine, const std::string& request);
  // Sends and expects exactly one reply.
  static Reply Ask(IKYVEngine* engine, const std::string& request);

  // A request the engine refuses with the fault `fault`, sent to a fresh engine that is migrating
  // when `migrating`.
  struct Refusal {
    const char* name;
    const char* method;
    const char* children;
    bool migrating;
    const char* fault;
  };
  static void ExpectRefusals(const std::vector<Refusal>& refusals);

  // The engine's status object, and one value of it.
  static win::ComPtr<ITalvoraStatus> StatusObjectOf(IKYVEngine* engine);
  static win::LONG Read(ITalvoraStatus* status, win::HRESULT (ITalvoraStatus::*get)(win::LONG*));

  static std::filesystem::path machine_dir_;
};

// A test with an engine of its own, made anew for each test.
class OneEngineTest : public EngineClientTest {
 public:
  void SetUp() override;
  void TearDown() override;

  Reply Send(const std::string& method, const std::string& body = std::string());
  // The XML of the reply's response element; a fault fails the test.
  std::string Answer(const std::string& method, const std::string& body = std::string());

 protected:
  win::ComPtr<IKYVEngine> engine_;
};

// `<name>true</name>` or `<name>false</name>`.
std::string BooleanElement(const char* name, bool value);

}  // namespace engine_client

#endif  // ENGINE_MODULE_TESTS_ENGINE_CLIENT_H_
