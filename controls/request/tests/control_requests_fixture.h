// The fixture of the request tests of one kind of control: its window behind the control's side
// of ITalvoraXML, with the binding attached as the control's window creation attaches it, a
// recording receiver for the answers and a scripted peer as translator.
#ifndef CONTROLS_REQUEST_TESTS_CONTROL_REQUESTS_FIXTURE_H_
#define CONTROLS_REQUEST_TESTS_CONTROL_REQUESTS_FIXTURE_H_

#include <memory>
#include <string>

#include "controls/request/control_xml_entry.h"
#include "controls/testing/recording_event_handler.h"
#include "controls/testing/reply_buffer_server.h"
#include "controls/testing/scripted_peer.h"
#include "controls/window/tests/window_fixture.h"
#include "platform/com/bstr.h"
#include "platform/com/com_object.h"
#include "shared/request/soap_namespaces.h"
#include "shared/xml/soap_envelope.h"
#include "shared/xml/tests/test_text.h"

template <class Window>
class ControlUnderTest : public win::ComObjectRoot, public XMLControl::ControlXMLEntry {
 public:
  static const win::InterfaceEntry* InterfaceMap() {
    static const win::InterfaceEntry map[] = {
        win::InterfaceEntryOf<ControlUnderTest, win::IUnknown, ITalvoraXML>(),
        win::InterfaceEntryOf<ControlUnderTest, win::IDispatch, ITalvoraXML>(),
        win::InterfaceEntryOf<ControlUnderTest, ITalvoraXML>(),
        {}};
    return map;
  }

  // Takes the created and initialised window; `get` and `set` are the kind's default names.
  void Open(std::unique_ptr<Window> made, const std::string& get, const std::string& set) {
    window = std::move(made);
    auto& xml = window->GetXMLControl();
    xml.Attach(this, kTalvoraControlsNamespace, &events);
    xml.SetMethodNames(kTalvoraControlsNamespace, get, set);
    BindXMLControl(&xml);
  }
  void Close() {
    BindXMLControl(nullptr);
    window.reset();
  }

  std::unique_ptr<Window> window;
  RecordingEventHandler events;
};

// What came back: the method and either the fault's code or the inside of the method element.
struct ControlAnswer {
  std::string method;
  std::string fault_code;
  std::string fault_text;
  std::string body;
};

template <class Window>
class ControlRequestsTest : public ControlWindowTest {
 protected:
  using Answer = ControlAnswer;

  // The window, created and initialised as a child of `parent`.
  virtual std::unique_ptr<Window> MakeWindow(mfc::CWnd* parent) = 0;
  virtual std::string GetName() const = 0;
  virtual std::string SetName() const = 0;

  void SetUp() override {
    ControlWindowTest::SetUp();
    ASSERT_TRUE(RegisterReplyBufferServer());
    win::ComObject<ControlUnderTest<Window>>* object = nullptr;
    ASSERT_TRUE(win::SUCCEEDED(win::ComObject<ControlUnderTest<Window>>::CreateInstance(&object)));
    control_ = object;
    control_xml_ = win::ComPtr<ITalvoraXML>(object);
    std::unique_ptr<Window> window = MakeWindow(parent_.get());
    ASSERT_TRUE(window);
    control_->Open(std::move(window), GetName(), SetName());
    receiver_ = ScriptedPeer::Create(&receiver_peer_);
    translator_ = ScriptedPeer::Create(&peer_);
  }
  void TearDown() override {
    if (control_)
      control_->Close();
    control_xml_ = {};
    ControlWindowTest::TearDown();
  }

  Window& TheWindow() { return *control_->window; }
  auto& Binding() { return control_->window->GetXMLControl(); }

  win::HRESULT Send(const std::string& text, ITalvoraXML* receiver) {
    const win::UniqueBstr request(win::AnsiToBstr(text));
    return control_xml_->ProcessXML(request.Get(), receiver);
  }
  // Sends a request of the controls' namespace (or `name_space`) to the control with the
  // recording receiver; what the receiver got last.
  Answer Ask(const std::string& method,
             const std::string& body,
             const std::string& name_space = kTalvoraControlsNamespace) {
    receiver_peer_->texts.clear();
    last_result_ = Send(ScriptedPeer::Envelope(method, name_space, body), receiver_.Get());
    if (receiver_peer_->texts.empty())
      return Answer{};
    SOAPEnvelope reply(receiver_peer_->texts.back());
    SOAPBody& reply_body = reply.GetBody();
    Answer answer{reply_body.GetMethodName(false), reply_body.GetFault().GetFaultCode(),
                  reply_body.GetFault().GetFaultString(), std::string()};
    const std::string method_xml = xml_test::Xml(reply_body.GetMethodElement());
    const std::size_t open = method_xml.find('>');
    const std::size_t close = method_xml.rfind("</");
    if (open != std::string::npos && close != std::string::npos && close > open)
      answer.body = method_xml.substr(open + 1, close - open - 1);
    return answer;
  }
  // The answer's body, or "fault <code>".
  std::string Result(const std::string& method, const std::string& body) {
    const Answer answer = Ask(method, body);
    return answer.fault_code.empty() ? answer.body : "fault " + answer.fault_code;
  }
  // Fills the window as its peer's Get response does.
  void Fill(const std::string& items) {
    ASSERT_EQ(Send(ScriptedPeer::Envelope(GetName() + "Response", kTalvoraControlsNamespace, items),
                   nullptr),
              win::S_OK);
  }

  ControlUnderTest<Window>* control_ = nullptr;
  win::ComPtr<ITalvoraXML> control_xml_;
  ScriptedPeer* receiver_peer_ = nullptr;
  ScriptedPeer* peer_ = nullptr;
  win::ComPtr<ITalvoraXML> receiver_;
  win::ComPtr<ITalvoraXML> translator_;
  win::HRESULT last_result_ = win::S_OK;
};

#endif  // CONTROLS_REQUEST_TESTS_CONTROL_REQUESTS_FIXTURE_H_
