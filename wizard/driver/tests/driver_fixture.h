// The driver's tests: a machine with the real engine or the engine double, COM initialized, and a
// driver whose table sends the named methods through the generic transaction.
#ifndef WIZARD_DRIVER_TESTS_DRIVER_FIXTURE_H_
#define WIZARD_DRIVER_TESTS_DRIVER_FIXTURE_H_

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "platform/com/bstr.h"
#include "platform/com/runtime.h"
#include "wizard/driver/generic_dispatch_process.h"
#include "wizard/driver/kyv_engine_driver.h"
#include "wizard/driver/kyv_engine_wrapper.h"
#include "wizard/driver/tests/test_package.h"
#include "wizard/testing/engine_double_control.h"
#include "wizard/testing/engine_machine.h"

namespace driver_testing {

// The engine is a template parameter because the static SetUpTestSuite has to know it before any
// test object exists. Each suite builds one machine, shared by its tests, and deletes it at the
// end; machine_ is separate for each engine kind.
template <wizard_testing::EngineMachine::Engine kEngine>
class DriverTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { machine_ = new wizard_testing::EngineMachine("driver", kEngine); }
  static void TearDownTestSuite() {
    delete machine_;
    machine_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(machine_->IsReady());
    machine_->MakeCurrent();
    // S_OK is required, not just success: S_FALSE would mean COM was already initialized on this
    // thread, as when an earlier test left out its CoUninitialize.
    ASSERT_EQ(win::CoInitializeEx(nullptr, win::COINIT_MULTITHREADED), win::S_OK);
  }
  // Runs after the test body has returned, so drivers and interface pointers held in its locals
  // are released before COM is closed.
  void TearDown() override { win::CoUninitialize(); }

  // A driver that sends each of `methods` through GenericDispatchProcess.
  static KYVEngineDriverPtr MakeDriver(std::initializer_list<const char*> methods) {
    KYVEngineDriverPtr driver(new KYVEngineDriver("TestDriver"));
    for (const char* method : methods)
      driver->AddRequest(method, MakeDispatchCaller<GenericDispatchProcess>());
    return driver;
  }

  static TestPackagePtr Package(const std::string& method) {
    return TestPackagePtr(new TestPackage(method));
  }

  static wizard_testing::EngineMachine* machine_;
};

template <wizard_testing::EngineMachine::Engine kEngine>
wizard_testing::EngineMachine* DriverTest<kEngine>::machine_ = nullptr;

using RealEngineTest = DriverTest<wizard_testing::EngineMachine::Engine::kReal>;

// Tests on the double script it through the driver's engine object.
class DoubleEngineTest : public DriverTest<wizard_testing::EngineMachine::Engine::kDouble> {
 public:
  // `thread` is the id of the thread the request reached the double on, which tells a sent request
  // from a posted one. `text` is the whole envelope; Children picks the arguments out of it.
  struct Received {
    std::string method;
    win::DWORD thread;
    std::string text;
  };

  // The child elements of a request's method element, as "Name=text", in order.
  static std::vector<std::string> Children(const Received& request) {
    const std::string& text = request.text;
    // Skips the envelope to the end of the method's start tag. A method written as <m:Cancel/> has
    // a slash before that bracket and so no children; without any "<m:" both searches give npos
    // and the list is empty as well.
    const std::size_t open = text.find('>', text.find("<m:"));
    std::vector<std::string> children;
    if (open == std::string::npos || text[open - 1] == '/')
      return children;
    const std::size_t end = text.find("</m:", open);
    // Walks the direct children only: after each one the search resumes behind its end tag, so
    // nested markup stays in the text as it is, with entities not decoded. A start tag with
    // attributes finds no matching end tag and ends the walk.
    for (std::size_t at = text.find('<', open); at < end; at = text.find('<', at)) {
      const std::size_t close = text.find('>', at);
      if (text[close - 1] == '/') {
        // For <Flag/> the two characters left out are the opening bracket and the slash, which
        // gives "Flag=".
        children.push_back(text.substr(at + 1, close - at - 2) + "=");
        at = close + 1;
        continue;
      }
      const std::string name = text.substr(at + 1, close - at - 1);
      const std::size_t end_tag = text.find("</" + name + ">", close);
      if (end_tag == std::string::npos)
        break;
      children.push_back(name + "=" + text.substr(close + 1, end_tag - close - 1));
      // The 3 covers the "</" and ">" around the name: "</Path>" is 4 + 3 = 7 characters long.
      at = end_tag + name.size() + 3;
    }
    return children;
  }
  // The driver's property bag as "Name=value", in order.
  static std::vector<std::string> Bag(KYVEngineDriver& driver) {
    std::vector<std::string> bag;
    for (ValuePropertyManager::Iterator it = driver.GetProperties().GetIterator(); it.IsValid();
         it.Next()) {
      const ValueProperty& property = it.Current();
      // Text serves for the types not handled below; a boolean IsMigrating comes out as
      // "IsMigrating=true".
      std::string value = property.GetText();
      if (property.GetType() == ValueProperty::kBoolean)
        value = property.GetBoolean() ? "true" : "false";
      else if (property.GetType() == ValueProperty::kInteger)
        value = std::to_string(property.GetInteger());
      bag.push_back(property.GetName() + "=" + value);
    }
    return bag;
  }

 protected:
  // Asks the driver's own engine object, so the double being scripted is the one the driver sends
  // to. The returned pointer holds its own reference, which lets a test go on reading the double
  // after the driver is destroyed.
  static win::ComPtr<IKYVEngineDoubleControl> Control(KYVEngineDriver& driver) {
    win::ComPtr<IKYVEngineDoubleControl> control;
    driver.GetEngine()->GetUnknown()->QueryInterface(IKYVEngineDoubleControl::kIid,
                                                     control.ReleaseAndGetVoidAddressOf());
    return control;
  }
  // For kResponse the tests pass the inner XML of the reply in `first`, for kFault a number and a
  // text in the two strings. With `hold` the request stays in progress in the double until
  // ReleaseHeld. A failed assertion here returns from Script only; the calling test goes on.
  static void Script(KYVEngineDriver& driver,
                     const std::string& method,
                     win::LONG kind,
                     const std::string& first = std::string(),
                     const std::string& second = std::string(),
                     win::HRESULT result = win::S_OK,
                     bool hold = false) {
    const win::UniqueBstr name(win::AnsiToBstr(method));
    const win::UniqueBstr one(win::AnsiToBstr(first));
    const win::UniqueBstr two(win::AnsiToBstr(second));
    ASSERT_EQ(Control(driver)->Script(name.Get(), kind, one.Get(), two.Get(), result, hold ? 1 : 0),
              win::S_OK);
  }
  // The method of every request the double received, in order, with its thread.
  static std::vector<Received> Requests(KYVEngineDriver& driver) {
    // The temporary pointer lives to the end of the full expression, so the interface stays valid
    // throughout the call.
    return Requests(Control(driver).Get());
  }
  static std::vector<Received> Requests(IKYVEngineDoubleControl* control) {
    win::LONG count = 0;
    control->GetRequestCount(&count);
    std::vector<Received> received;
    for (win::LONG i = 0; i < count; ++i) {
      win::UniqueBstr text;
      win::DWORD thread = 0;
      control->GetRequest(i, text.ReleaseAndGetAddressOf(), &thread);
      const std::string request = win::BstrToAnsi(text.Get()).value_or(std::string());
      // From "<m:GetOption xmlns..." the name starts behind the colon and stops at the first
      // space, bracket or slash, giving "GetOption".
      const std::size_t start = request.find("<m:") + 3;
      received.push_back(
          {request.substr(start, request.find_first_of(" >/", start) - start), thread, request});
    }
    return received;
  }
};

}  // namespace driver_testing

#endif  // WIZARD_DRIVER_TESTS_DRIVER_FIXTURE_H_
