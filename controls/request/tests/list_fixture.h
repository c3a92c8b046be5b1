// The list's request tests: a report list with one selection, behind the control's side of
// ITalvoraXML.
#ifndef CONTROLS_REQUEST_TESTS_LIST_FIXTURE_H_
#define CONTROLS_REQUEST_TESTS_LIST_FIXTURE_H_

#include <memory>
#include <string>

#include "controls/list/xml_list_control.h"
#include "controls/request/list_processes.h"
#include "controls/request/tests/control_requests_fixture.h"

// Supplies the window and the default method names the base asks for; InitializeList can replace
// the names later in a test.
class ListFixture : public ControlRequestsTest<XMLListControl> {
 protected:
  void SetUp() override {
    // Registered before the base's SetUp, which creates the window and attaches its binding.
    XMLControl::RegisterListRequests();
    ControlRequestsTest::SetUp();
  }
  std::unique_ptr<XMLListControl> MakeWindow(mfc::CWnd* parent) override {
    // A null result stops the base's SetUp at its ASSERT; InitializeControl runs only once the
    // window exists.
    auto list = std::make_unique<XMLListControl>();
    if (!list->Create(win::WS_CHILD | win::WS_VISIBLE | win::LVS_REPORT | win::LVS_SINGLESEL |
                          win::LVS_SHOWSELALWAYS,
                      win::RECT{10, 10, 310, 210}, parent, 7))
      return nullptr;
    list->InitializeControl();
    return list;
  }
  std::string GetName() const override { return "GetList"; }
  std::string SetName() const override { return "SetList"; }

  XMLListControl& List() { return TheWindow(); }
};

// A row of the tests' item element.
inline std::string Row(const std::string& name, const std::string& extra = std::string()) {
  // Both strings are inserted without escaping, so `extra` may hold elements: Row("A",
  // "<Size>1</Size>") gives <Row><Name>A</Name><Size>1</Size></Row>.
  return "<Row><Name>" + name + "</Name>" + extra + "</Row>";
}

#endif  // CONTROLS_REQUEST_TESTS_LIST_FIXTURE_H_
