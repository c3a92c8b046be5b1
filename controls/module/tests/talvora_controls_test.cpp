/*
 * Drives the four controls as a container would: it creates them by class id, activates them in a
 * test window or a dialog, sends them XML envelopes and compares the windows, events, streams and
 * registry entries that result. One machine serves the whole suite, while the controls a test
 * places are kept in the fixture and closed after it. Sinks record events as text, a dispatch id
 * followed by its arguments, and taking the record empties it, so tests discard earlier events
 * before the step they measure. A separate fixture fires the edit event on a bare connection
 * point, without a control.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "controls/module/control_events_proxy.h"
#include "controls/module/talvora_controls_interfaces.h"
#include "controls/testing/controls_machine.h"
#include "controls/testing/recording_control_sink.h"
#include "controls/testing/scripted_peer.h"
#include "controls/window/tests/window_fixture.h"
#include "platform/com/bstr.h"
#include "platform/com/error_info.h"
#include "platform/com/event_sink.h"
#include "platform/com/runtime.h"
#include "platform/com/stream.h"
#include "platform/com/variant.h"
#include "platform/mfc/mem_file.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/common_controls.h"
#include "platform/ui/control_site.h"
#include "platform/ui/dialog_box.h"
#include "platform/ui/gui.h"
#include "platform/ui/input.h"
#include "platform/ui/ole_interfaces.h"
#include "platform/ui/wnd.h"
#include "platform/win/error.h"
#include "platform/win/library.h"
#include "platform/win/registry.h"
#include "platform/win/registry_values.h"
#include "platform/win/window.h"
#include "shared/request/soap_namespaces.h"
#include "shared/request/talvora_xml_interface.h"

namespace {

// What one control is expected to show; tests loop over kKinds and name the kind in their failure
// messages.
struct Kind {
  // Also builds the program id, so "Tree" leads to "TalvoraControls.TalvoraTreeControl".
  const char* name;
  const win::CLSID* clsid;
  const win::IID* interface_id;
  const char* clsid_text;
  win::LONG flags;  // TalvoraStyleFlags right after creation
  // Window class of the contained window, the kind's prefix and the system class joined by a
  // colon.
  const char* superclass;
};

// The kind's initial word; the windows' initialisation adds 0x20 (their items own their data),
// the tree-list's also 0x100000 (its tree's notifications reach its message map).
const Kind kKinds[] = {
    {"Tree", &CLSID_TalvoraTreeControlImpl, &IID_ITalvoraTreeControl,
     "{6D49116A-A725-463E-B201-D59AE7CD8A75}", 0xE0020, "Tree:SysTreeView32"},
    {"List", &CLSID_TalvoraListControlImpl, &IID_ITalvoraListControl,
     "{F9DF66DC-888F-4D47-8278-D3C03FAD39EA}", 0x60020, "List:SysListView32"},
    {"TreeList", &CLSID_TalvoraTreeListControlImpl, &IID_ITalvoraTreeListControl,
     "{61D0350F-CE7D-4BE3-9FCE-086B15101D6F}", 0x160020, "TreeList:SysListView32"},
    {"Combo", &CLSID_TalvoraComboControlImpl, &IID_ITalvoraComboControl,
     "{F144ED32-1F93-4015-8B13-234CCEE91826}", 0x20, "Combo:ComboBoxEx32"},
};

// Neither drive is marked selected, so a test chooses the selection itself; C: gets index 0 and D:
// index 1.
constexpr char kTwoDrives[] = "<Drive><Name>C:</Name></Drive><Drive><Name>D:</Name></Drive>";

// The HRESULT is dropped, so a refused interface shows up only as a null pointer.
template <class Interface>
win::ComPtr<Interface> Query(win::IUnknown* object) {
  win::ComPtr<Interface> result;
  object->QueryInterface(Interface::kIid, result.ReleaseAndGetVoidAddressOf());
  return result;
}

// Puts controls into the window of the base fixture. Controls made by Place are closed in
// TearDown; those made by Create alone are merely released when the test's pointers go.
class TalvoraControlsTest : public ControlWindowTest {
 protected:
  // Built once for all tests of the suite, so what it sets up has to suit each of them.
  static void SetUpTestSuite() { machine_ = new ControlsMachine("module"); }
  static void TearDownTestSuite() {
    delete machine_;
    machine_ = nullptr;
  }
  void SetUp() override {
    ControlWindowTest::SetUp();
    // A machine that did not come up fails the test here, before a control is asked for.
    ASSERT_TRUE(machine_->IsReady());
  }
  void TearDown() override {
    // Controls are closed and released before the base class tears down, while the window they
    // were placed in is still the fixture's. Close(0) is OLECLOSE_SAVEIFDIRTY.
    for (const win::ComPtr<win::IUnknown>& control : controls_) {
      if (auto object = Query<win::IOleObject>(control.Get()))
        object->Close(0);
    }
    controls_.clear();
    ControlWindowTest::TearDown();
  }

  // Uses EXPECT because ASSERT cannot leave a function that returns a value; after a failure the
  // caller gets a null pointer and must check it.
  win::ComPtr<win::IUnknown> Create(const win::CLSID& clsid) {
    win::ComPtr<win::IUnknown> control;
    EXPECT_EQ(win::CoCreateInstance(clsid, nullptr, win::CLSCTX_INPROC_SERVER, win::IID_IUnknown,
                                    control.ReleaseAndGetVoidAddressOf()),
              win::S_OK);
    return control;
  }
  // A control activated in place in the test's window; its window.
  win::HWND Place(const win::CLSID& clsid, const win::RECT& rect, win::ComPtr<win::IUnknown>* out) {
    win::ComPtr<win::IUnknown> control = Create(clsid);
    if (!control)
      return nullptr;
    // Kept before the activation, so TearDown closes the control even when DoVerb fails.
    controls_.push_back(control);
    *out = control;
    auto object = Query<win::IOleObject>(control.Get());
    // Activates without a client site: the parent window and the rectangle are all the control is
    // told about its container.
    EXPECT_EQ(
        object->DoVerb(win::OLEIVERB_INPLACEACTIVATE, nullptr, nullptr, 0, parent_->m_hWnd, &rect),
        win::S_OK);
    win::HWND hwnd = nullptr;
    // The handle stays null if the control gives no window, which the callers catch with
    // ASSERT_TRUE.
    Query<win::IOleInPlaceObject>(control.Get())->GetWindow(&hwnd);
    return hwnd;
  }
  // A combo in the test's window at the usual place.
  win::HWND PlaceCombo(win::ComPtr<win::IUnknown>* out) {
    return Place(CLSID_TalvoraComboControlImpl, win::RECT{10, 10, 210, 40}, out);
  }
  // The contained window is the control window's child. Applied to a combo's contained window, the
  // same step gives the combo box inside the ComboBoxEx32.
  static win::HWND Contained(win::HWND control) { return win::GetWindow(control, win::GW_CHILD); }
  // Passes a request of the controls' namespace to the control's ITalvoraXML.
  static win::HRESULT Send(win::IUnknown* control,
                           const std::string& method,
                           const std::string& body,
                           ITalvoraXML* receiver = nullptr) {
    // Owns the envelope's BSTR until ProcessXML has returned.
    const win::UniqueBstr text(
        win::AnsiToBstr(ScriptedPeer::Envelope(method, kTalvoraControlsNamespace, body)));
    return Query<ITalvoraXML>(control)->ProcessXML(text.Get(), receiver);
  }
  // The cookie is dropped, so a sink connected here cannot be disconnected by the test. The ASSERT
  // leaves only this helper; the test itself goes on.
  static void Advise(win::IUnknown* control, const RecordingControlSink& sink) {
    win::DWORD cookie = 0;
    ASSERT_EQ(win::AdviseSink(control, sink.GetSink(), DIID__ITalvoraControlEvents, &cookie),
              win::S_OK);
  }

  static ControlsMachine* machine_;
  // Holds a reference to each placed control until TearDown, even after the test's own pointer is
  // gone.
  std::vector<win::ComPtr<win::IUnknown>> controls_;
};

ControlsMachine* TalvoraControlsTest::machine_ = nullptr;

TEST_F(TalvoraControlsTest, RegistrationNamesTheClassesAsControls) {
  for (const Kind& kind : kKinds) {
    // For the tree, CurVer under "TalvoraControls.TalvoraTreeControl" must name the same id with
    // ".1" added, and that versioned id leads to the class id.
    const std::string prog_id = std::string("TalvoraControls.Talvora") + kind.name + "Control";
    const std::string key = std::string("CLSID\\") + kind.clsid_text;
    EXPECT_EQ(win::ReadRegistryString(win::HKEY_CLASSES_ROOT, (prog_id + "\\CurVer").c_str(), ""),
              prog_id + ".1")
        << kind.name;
    EXPECT_EQ(win::ReadRegistryString(win::HKEY_CLASSES_ROOT, (prog_id + ".1\\CLSID").c_str(), ""),
              kind.clsid_text);
    // 131473 is 0x20191, that is 0x1 + 0x10 + 0x80 + 0x100 + 0x20000, the five bits of
    // kMiscStatus. The script holds the number as text, so this check ties the two together.
    EXPECT_EQ(
        win::ReadRegistryString(win::HKEY_CLASSES_ROOT, (key + "\\MiscStatus\\1").c_str(), ""),
        "131473")
        << kind.name;
    // COM reads this value to decide on which kind of thread an object may live; Apartment ties it
    // to the one that created it.
    EXPECT_EQ(win::ReadRegistryString(win::HKEY_CLASSES_ROOT, (key + "\\InprocServer32").c_str(),
                                      "ThreadingModel"),
              "Apartment");
    EXPECT_EQ(win::ReadRegistryString(win::HKEY_CLASSES_ROOT, (key + "\\TypeLib").c_str(), ""),
              "{F030EF8E-B530-410D-AB03-5A6EEB655454}");
    // These keys say something by merely existing, so opening them is the whole check.
    for (const char* sub_key : {"\\Control", "\\Insertable", "\\Programmable"}) {
      win::HKEY opened = nullptr;
      EXPECT_EQ(win::RegOpenKeyEx(win::HKEY_CLASSES_ROOT, (key + sub_key).c_str(), 0, win::KEY_READ,
                                  &opened),
                win::ERROR_SUCCESS)
          << kind.name << sub_key;
      if (opened)
        win::RegCloseKey(opened);
    }
  }
}

TEST_F(TalvoraControlsTest, EveryControlAnswersItsInterfacesOnlyTheTreeErrorInfo) {
  // The interfaces from the shared map that must be answered whatever the kind; the kind's own
  // interface and ISupportErrorInfo are checked apart.
  const win::IID* common[] = {&win::IID_IDispatch,
                              &ITalvoraXML::kIid,
                              &win::IViewObjectEx::kIid,
                              &win::IViewObject2::kIid,
                              &win::IViewObject::kIid,
                              &win::IOleInPlaceObjectWindowless::kIid,
                              &win::IOleInPlaceObject::kIid,
                              &win::IOleWindow::kIid,
                              &win::IOleInPlaceActiveObject::kIid,
                              &win::IOleControl::kIid,
                              &win::IOleObject::kIid,
                              &win::IPersistStreamInit::kIid,
                              &win::IPersist::kIid,
                              &win::IID_IConnectionPointContainer,
                              &win::ISpecifyPropertyPages::kIid,
                              &win::IQuickActivate::kIid,
                              &win::IPersistStorage::kIid,
                              &win::IDataObject::kIid,
                              &win::IProvideClassInfo::kIid,
                              &win::IProvideClassInfo2::kIid,
                              &win::IID_IMarshal};
  for (const Kind& kind : kKinds) {
    // Created but not activated, so the interfaces have to be there without a window.
    win::ComPtr<win::IUnknown> control = Create(*kind.clsid);
    ASSERT_TRUE(control) << kind.name;
    // Reused for each query; asking for its address first releases the interface of the previous
    // round.
    win::ComPtr<win::IUnknown> answer;
    EXPECT_EQ(control->QueryInterface(*kind.interface_id, answer.ReleaseAndGetVoidAddressOf()),
              win::S_OK)
        << kind.name;
    for (const win::IID* iid : common) {
      EXPECT_EQ(control->QueryInterface(*iid, answer.ReleaseAndGetVoidAddressOf()), win::S_OK)
          << kind.name;
    }
    const bool error_info =
        control->QueryInterface(win::IID_ISupportErrorInfo, answer.ReleaseAndGetVoidAddressOf()) ==
        win::S_OK;
    // Follows kSupportsErrorInfo, which is true for the tree alone.
    EXPECT_EQ(error_info, std::string(kind.name) == "Tree");
    if (error_info) {
      auto support = Query<win::ISupportErrorInfo>(control.Get());
      // Only the kind's dispatch interface is said to set error information, so ITalvoraXML gets
      // S_FALSE, which is still a success code.
      EXPECT_EQ(support->InterfaceSupportsErrorInfo(*kind.interface_id), win::S_OK);
      EXPECT_EQ(support->InterfaceSupportsErrorInfo(ITalvoraXML::kIid), win::S_FALSE);
    }
  }
}

TEST_F(TalvoraControlsTest, ActivatedControlsHoldTheirContainedWindows) {
  int top = 10;
  for (const Kind& kind : kKinds) {
    win::ComPtr<win::IUnknown> control;
    const win::HWND hwnd = Place(*kind.clsid, win::RECT{10, top, 170, top + 50}, &control);
    // Controls 50 pixels high start 55 apart, at 10, 65, 120 and 175, so they do not overlap in
    // the picture.
    top += 55;
    ASSERT_TRUE(hwnd) << kind.name;
    const win::HWND contained = Contained(hwnd);
    ASSERT_TRUE(contained) << kind.name;
    char class_name[64] = {};
    win::GetClassName(contained, class_name, sizeof class_name);
    EXPECT_STREQ(class_name, kind.superclass);
    // 1 is the id given to the window in CreateContainedWindow.
    EXPECT_EQ(win::GetDlgCtrlID(contained), 1);
    // The style word through the dispatch interface.
    win::ComPtr<win::IDispatch> dispatch = Query<win::IDispatch>(control.Get());
    win::VARIANT result;
    win::VariantInit(&result);
    win::DISPPARAMS none{nullptr, nullptr, 0, 0};
    // Dispatch id 1 is TalvoraStyleFlags; a property read takes no arguments, hence the empty
    // parameter block.
    ASSERT_EQ(dispatch->Invoke(1, win::GUID_NULL, 0, win::DISPATCH_PROPERTYGET, &none, &result,
                               nullptr, nullptr),
              win::S_OK);
    // The word already includes the bits added by the window's initialisation: for the list
    // 0x60000 becomes 0x60020.
    EXPECT_EQ(result.lVal, kind.flags) << kind.name;
  }
  Shot("controls");
}

TEST_F(TalvoraControlsTest, TheComboKeepsItsHeightAndShareItsSuperclass) {
  win::ComPtr<win::IUnknown> first;
  win::ComPtr<win::IUnknown> second;
  // One combo is offered 190 pixels of height and the other 20; neither figure is meant to decide
  // the height.
  const win::HWND one = Place(CLSID_TalvoraComboControlImpl, win::RECT{10, 10, 210, 200}, &first);
  const win::HWND two = Place(CLSID_TalvoraComboControlImpl, win::RECT{10, 60, 110, 80}, &second);
  ASSERT_TRUE(one && two);
  win::RECT combo{};
  win::GetWindowRect(Contained(one), &combo);
  win::RECT control{};
  win::GetWindowRect(one, &control);
  // The control window is as high as its combo box.
  EXPECT_EQ(control.bottom - control.top, combo.bottom - combo.top);
  // Measured now, because the rectangle is overwritten after the move and the old height is what
  // the new one is compared with.
  const int height = combo.bottom - combo.top;
  // Asks for 300 by 200: the width must be taken and the height ignored, for the contained window
  // and the control window alike.
  win::RECT place{20, 100, 320, 300};
  ASSERT_EQ(Query<win::IOleInPlaceObject>(first.Get())->SetObjectRects(&place, &place), win::S_OK);
  win::GetWindowRect(Contained(one), &combo);
  EXPECT_EQ(combo.right - combo.left, 300);
  EXPECT_EQ(combo.bottom - combo.top, height);
  win::GetWindowRect(one, &control);
  EXPECT_EQ(control.bottom - control.top, height);
  // One superclass for both.
  char first_class[64] = {};
  char second_class[64] = {};
  win::GetClassName(Contained(one), first_class, sizeof first_class);
  win::GetClassName(Contained(two), second_class, sizeof second_class);
  EXPECT_STREQ(first_class, second_class);
  win::WNDCLASSEX info{};
  EXPECT_TRUE(win::GetClassInfoEx(nullptr, "Combo:ComboBoxEx32", &info));
  // A tree takes the new height too.
  win::ComPtr<win::IUnknown> tree;
  const win::HWND tree_window =
      Place(CLSID_TalvoraTreeControlImpl, win::RECT{10, 10, 110, 60}, &tree);
  // Grows the tree from 100 by 50 to 150 by 120. Its kind does not keep its height, so both
  // figures must reach the contained window.
  win::RECT tree_place{0, 0, 150, 120};
  Query<win::IOleInPlaceObject>(tree.Get())->SetObjectRects(&tree_place, &tree_place);
  win::RECT inner{};
  win::GetWindowRect(Contained(tree_window), &inner);
  EXPECT_EQ(inner.right - inner.left, 150);
  EXPECT_EQ(inner.bottom - inner.top, 120);
  Shot("resized");
}

TEST_F(TalvoraControlsTest, ArrowKeysAreKeptFromTheDialog) {
  win::ComPtr<win::IUnknown> control;
  const win::HWND hwnd = PlaceCombo(&control);
  ASSERT_TRUE(hwnd);
  auto active = Query<win::IOleInPlaceActiveObject>(control.Get());
  // The arrows are answered with S_FALSE by the control itself. Tab is not one of its keys, goes
  // on to the base class and here ends in S_FALSE as well.
  for (const int key : {win::VK_LEFT, win::VK_UP, win::VK_RIGHT, win::VK_DOWN, win::VK_TAB}) {
    win::MSG message{};
    message.hwnd = Contained(hwnd);
    message.message = win::WM_KEYDOWN;
    message.wParam = static_cast<win::WPARAM>(key);
    EXPECT_EQ(active->TranslateAccelerator(&message), win::S_FALSE);
  }
  // Filled through its own requests, the combo takes the down arrow.
  ASSERT_EQ(Send(control.Get(), "GetComboResponse", kTwoDrives), win::S_OK);
  const win::HWND combo = Contained(hwnd);
  // ComboBoxEx32 wraps an ordinary combo box, and it is this inner window that handles the keys.
  const win::HWND inner = win::GetWindow(combo, win::GW_CHILD);
  ASSERT_TRUE(inner);
  // Starts at C:, index 0, so that one press of the down arrow must lead to index 1.
  win::SendMessage(combo, win::CB_SETCURSEL, 0, 0);
  ui::PressKey(inner, win::VK_DOWN);
  EXPECT_EQ(win::SendMessage(combo, win::CB_GETCURSEL, 0, 0), 1);
}

TEST_F(TalvoraControlsTest, AdvisedSinksGetTheEventsWithTheirArguments) {
  win::ComPtr<win::IUnknown> control;
  const win::HWND hwnd = PlaceCombo(&control);
  ASSERT_TRUE(hwnd);
  win::DWORD cookie = 0;
  RecordingControlSink sink;
  ASSERT_EQ(win::AdviseSink(control.Get(), sink.GetSink(), DIID__ITalvoraControlEvents, &cookie),
            win::S_OK);
  auto send = [&](const std::string& method, const std::string& body) {
    return Send(control.Get(), method, body);
  };
  ASSERT_EQ(send("GetComboResponse", kTwoDrives), win::S_OK);
  // Discards whatever the fill raised, so the next record holds the selection's events alone.
  sink.Take();
  ASSERT_EQ(send("SelectCombo", "<ItemName>D:</ItemName>"), win::S_OK);
  // Each entry is a dispatch id, the parent path, the item name and the flag. The path is empty at
  // the top level, which leaves two blanks: "3  D: 1" is the selection of D:, and the hilite
  // event, 2, follows it.
  EXPECT_EQ(sink.Take(), (std::vector<std::string>{"3  D: 1", "2  D: 1"}));
  win::SetFocus(Contained(hwnd));
  // Moving the focus may raise more than one event, so only the first is compared: id 5 with
  // focused as 1.
  const std::vector<std::string> focus = sink.Take();
  ASSERT_FALSE(focus.empty());
  EXPECT_EQ(focus.front(), "5 1");
  // Needs the cookie from the connection, which is why this test does not use the Advise helper.
  EXPECT_EQ(win::UnadviseSink(control.Get(), DIID__ITalvoraControlEvents, cookie), win::S_OK);
  // The combo still carries out the selection, but the disconnected sink must hear nothing of it.
  send("SelectCombo", "<ItemName>C:</ItemName>");
  EXPECT_TRUE(sink.Take().empty());
}

// The stream a control's IPersistStreamInit::Save wrote, as bytes.
std::vector<unsigned char> StreamBytes(win::IStream* stream) {
  // Writing leaves the position at the end of the stream, so it goes back to the start before
  // reading.
  win::LARGE_INTEGER start{};
  stream->Seek(start, win::STREAM_SEEK_SET, nullptr);
  // Room for well over the 12 bytes a control writes; the vector is then cut to the count really
  // read, so surplus bytes would show up in a comparison.
  std::vector<unsigned char> bytes(64);
  win::ULONG read = 0;
  stream->Read(bytes.data(), static_cast<win::ULONG>(bytes.size()), &read);
  bytes.resize(read);
  return bytes;
}

// Makes a memory stream holding the bytes and ready to be read from the start. TRUE lets the
// stream free its memory with its last reference; an empty vector gives an empty stream.
win::ComPtr<win::IStream> StreamOf(const std::vector<unsigned char>& bytes) {
  win::ComPtr<win::IStream> stream;
  EXPECT_EQ(win::CreateStreamOnHGlobal(nullptr, win::TRUE, stream.ReleaseAndGetAddressOf()),
            win::S_OK);
  stream->Write(bytes.data(), static_cast<win::ULONG>(bytes.size()), nullptr);
  win::LARGE_INTEGER start{};
  stream->Seek(start, win::STREAM_SEEK_SET, nullptr);
  return stream;
}

TEST_F(TalvoraControlsTest, StreamsKeepTheExtentOnly) {
  win::ComPtr<win::IUnknown> control = Create(CLSID_TalvoraListControlImpl);
  ASSERT_TRUE(control);
  auto object = Query<win::IOleObject>(control.Get());
  auto persist = Query<win::IPersistStreamInit>(control.Get());
  ASSERT_EQ(persist->InitNew(), win::S_OK);
  // S_FALSE means nothing to save; setting the extent must turn it to S_OK.
  EXPECT_EQ(persist->IsDirty(), win::S_FALSE);
  // Two different values, one of them wider than a byte, so swapped fields or a wrong byte order
  // would be seen.
  win::SIZE extent{0x1234, 0x20};
  ASSERT_EQ(object->SetExtent(1, &extent), win::S_OK);
  EXPECT_EQ(persist->IsDirty(), win::S_OK);
  win::ULARGE_INTEGER size{};
  ASSERT_EQ(persist->GetSizeMax(&size), win::S_OK);
  // Three words of four bytes: version, width and height.
  EXPECT_EQ(size.QuadPart, 12u);
  // The version word, then "_cx" and "_cy", little-endian; saving clears the dirty state.
  win::ComPtr<win::IStream> saved = StreamOf({});
  // TRUE asks the control to clear its dirty state once it has saved.
  ASSERT_EQ(persist->Save(saved.Get(), win::TRUE), win::S_OK);
  const std::vector<unsigned char> bytes = StreamBytes(saved.Get());
  EXPECT_EQ(bytes, (std::vector<unsigned char>{0x00, 0x03, 0, 0, 0x34, 0x12, 0, 0, 0x20, 0, 0, 0}));
  EXPECT_EQ(persist->IsDirty(), win::S_FALSE);
  // Another control loads the same extent; the style word is not in the stream.
  win::ComPtr<win::IUnknown> other = Create(CLSID_TalvoraListControlImpl);
  // The temporary stream lives until the end of the whole expression, long enough for Load.
  ASSERT_EQ(Query<win::IPersistStreamInit>(other.Get())->Load(StreamOf(bytes).Get()), win::S_OK);
  win::SIZE loaded{};
  ASSERT_EQ(Query<win::IOleObject>(other.Get())->GetExtent(1, &loaded), win::S_OK);
  EXPECT_EQ(loaded.cx, 0x1234);
  EXPECT_EQ(loaded.cy, 0x20);
}

TEST_F(TalvoraControlsTest, AStreamOfALaterVersionOrCutShortLeavesTheExtent) {
  struct Case {
    const char* what;
    std::vector<unsigned char> bytes;
    win::HRESULT result;
  };
  // The first word is the version: 0x0301 is above the 0x0300 that controls write and is refused.
  // In the cut stream the width 9 is complete and the height has two of its four bytes, so a
  // loader that stored each field as it read it would be caught.
  const Case cases[] = {
      {"later version", {0x01, 0x03, 0, 0, 9, 0, 0, 0, 9, 0, 0, 0}, win::E_FAIL},
      {"cut short", {0x00, 0x03, 0, 0, 9, 0, 0, 0, 9, 0}, win::STG_E_READFAULT},
      {"empty", {}, win::STG_E_READFAULT},
  };
  win::ComPtr<win::IUnknown> control = Create(CLSID_TalvoraComboControlImpl);
  ASSERT_TRUE(control);
  auto persist = Query<win::IPersistStreamInit>(control.Get());
  EXPECT_EQ(persist->Load(nullptr), win::E_POINTER);
  // The same control goes through the cases, so a width of 9 left behind by one of them would show
  // at once.
  for (const Case& test : cases) {
    EXPECT_EQ(persist->Load(StreamOf(test.bytes).Get()), test.result) << test.what;
    win::SIZE extent{};
    Query<win::IOleObject>(control.Get())->GetExtent(1, &extent);
    // 5080 is the width the control had before the first case; a failed load must not replace it
    // with the 9 from the stream.
    EXPECT_EQ(extent.cx, 5080) << test.what;
  }
  // An earlier version is read.
  ASSERT_EQ(persist->Load(StreamOf({0x00, 0x02, 0, 0, 9, 0, 0, 0, 7, 0, 0, 0}).Get()), win::S_OK);
  win::SIZE extent{};
  Query<win::IOleObject>(control.Get())->GetExtent(1, &extent);
  // Width 9 and height 7 differ, so the height cannot have been taken from the wrong field.
  EXPECT_EQ(extent.cy, 7);
}

TEST_F(TalvoraControlsTest, AWindowObjectPlacesAControlByItsClass) {
  mfc::CWnd combo;
  // The window object creates the control, places it as a child of the parent and gives it the id
  // 1002, under which it can be looked up later.
  ASSERT_TRUE(combo.CreateControl(CLSID_TalvoraComboControlImpl, "Drives",
                                  win::WS_VISIBLE | win::WS_TABSTOP, win::RECT{10, 10, 210, 40},
                                  parent_.get(), 1002));
  EXPECT_EQ(combo.GetDlgCtrlID(), 1002);
  // Compares object pointers: the parent's handle has to lead back to the very window object of
  // the fixture.
  EXPECT_EQ(combo.GetParent(), parent_.get());
  EXPECT_TRUE(combo.GetStyle() & win::WS_TABSTOP);
  ASSERT_TRUE(combo.GetControlUnknown());
  // The lookup by parent and id must reach the same object the window holds.
  EXPECT_EQ(ui::GetPlacedControl(parent_->m_hWnd, 1002).Get(), combo.GetControlUnknown());
  EXPECT_EQ(Send(combo.GetControlUnknown(), "GetComboResponse", "<Drive><Name>C:</Name></Drive>"),
            win::S_OK);
  EXPECT_EQ(win::SendMessage(Contained(combo.m_hWnd), win::CB_GETCOUNT, 0, 0), 1);
  Shot("placed");
  // Destroying the window closes the control and lets its site go.
  const win::HWND hwnd = combo.m_hWnd;
  EXPECT_TRUE(combo.DestroyWindow());
  EXPECT_FALSE(win::IsWindow(hwnd));
  EXPECT_FALSE(ui::GetPlacedControl(parent_->m_hWnd, 1002));
  EXPECT_FALSE(combo.GetControlUnknown());
  // A class nobody registered.
  mfc::CWnd missing;
  // This class id has no registration; the failure is reported through the last error and leaves
  // the window object without a handle.
  EXPECT_FALSE(missing.CreateControl(win::GUID{1, 2, 3, {4}}, "", win::WS_VISIBLE,
                                     win::RECT{0, 0, 10, 10}, parent_.get(), 1003));
  EXPECT_EQ(win::GetLastError(), win::ERROR_CANNOT_FIND_WND_CLASS);
  EXPECT_FALSE(missing.m_hWnd);
}

// A control placed from the state it saved reads it from the file's position, which moves past
// it. A state in a storage, one the control refuses and a licence key for a class that takes
// none place nothing and leave the file where it was.
TEST_F(TalvoraControlsTest, AWindowObjectPlacesAControlFromItsSavedState) {
  // Version 0x0300, width 0x1234 and height 0x20, each as four little-endian bytes.
  const std::vector<win::BYTE> saved{0x00, 0x03, 0, 0, 0x34, 0x12, 0, 0, 0x20, 0, 0, 0};
  struct Case {
    const char* what;
    std::vector<win::BYTE> state;
    bool storage;
    const char16_t* licence_key;
    // The last error expected when nothing is placed.
    win::DWORD error;  // 0: placed
  };
  const Case cases[] = {
      {"saved state", saved, false, nullptr, 0},
      {"in a storage", saved, true, nullptr, win::ERROR_NOT_SUPPORTED},
      {"cut short", {0x00, 0x03, 0, 0, 9}, false, nullptr, win::ERROR_INVALID_DATA},
      {"licence key", saved, false, u"key", win::ERROR_CANNOT_FIND_WND_CLASS},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    mfc::CMemFile file;
    // Bytes on both sides of the state show where reading starts and stops: the state begins at
    // position 3, and "tail" must be left unread.
    const win::BYTE before[] = {'a', 'b', 'c'};
    const win::BYTE after[] = {'t', 'a', 'i', 'l'};
    file.Write(before, sizeof before);
    file.Write(test.state.data(), static_cast<win::UINT>(test.state.size()));
    file.Write(after, sizeof after);
    file.Seek(sizeof before, mfc::CFile::begin);
    mfc::CWnd list;
    const bool placed = list.CreateControl(CLSID_TalvoraListControlImpl, "", win::WS_VISIBLE,
                                           win::RECT{0, 0, 100, 50}, parent_.get(), 1004, &file,
                                           test.storage, test.licence_key);
    // Ends the test on a mismatch, since the checks below depend on whether there is a control.
    ASSERT_EQ(placed, test.error == 0);
    if (!placed) {
      EXPECT_EQ(win::GetLastError(), test.error);
      // A refused state must leave the position at 3, so that the caller can still read the bytes
      // in another way.
      EXPECT_EQ(file.GetPosition(), sizeof before);
      EXPECT_FALSE(ui::GetPlacedControl(parent_->m_hWnd, 1004));
      continue;
    }
    win::SIZE extent{};
    ASSERT_EQ(Query<win::IOleObject>(list.GetControlUnknown())->GetExtent(1, &extent), win::S_OK);
    EXPECT_EQ(extent.cx, 0x1234);
    EXPECT_EQ(extent.cy, 0x20);
    // 3 + 12 = 15, the position of the first byte of "tail".
    EXPECT_EQ(file.GetPosition(), sizeof before + saved.size());
    // Frees the id 1004, which the following cases expect to find without a control.
    list.DestroyWindow();
  }
}

// What reaches the contained window after the control's window procedures.
std::vector<win::MSG>* heard_messages = nullptr;
// The procedure that RecordingProcedure replaced. It has to be set before the window receives its
// next message, as each message is passed on to it.
win::WNDPROC contained_procedure = nullptr;

// Stands in front of the contained window's procedure, notes the reflected messages and passes
// everything on, so the window behaves as it would without it.
win::LRESULT RecordingProcedure(win::HWND hwnd,
                                win::UINT message,
                                win::WPARAM wparam,
                                win::LPARAM lparam) {
  // Reflected messages are numbered from WM_REFLECT_BASE upwards; lower ones are passed on
  // unrecorded. With no list set, nothing is noted.
  if (heard_messages && message >= mfc::WM_REFLECT_BASE)
    heard_messages->push_back(win::MSG{hwnd, message, wparam, lparam, 0, {}});
  return win::CallWindowProc(contained_procedure, hwnd, message, wparam, lparam);
}

TEST_F(TalvoraControlsTest, TheContainedWindowsNotificationsComeBackReflected) {
  win::ComPtr<win::IUnknown> control;
  const win::HWND hwnd = PlaceCombo(&control);
  ASSERT_TRUE(hwnd);
  const win::HWND combo = Contained(hwnd);
  ASSERT_EQ(Send(control.Get(), "GetComboResponse", kTwoDrives), win::S_OK);
  RecordingControlSink sink;
  Advise(control.Get(), sink);
  std::vector<win::MSG> heard;
  heard_messages = &heard;
  // SetWindowLongPtr returns the procedure it replaces, which is kept both for forwarding and for
  // putting it back.
  contained_procedure = reinterpret_cast<win::WNDPROC>(win::SetWindowLongPtr(
      combo, win::GWLP_WNDPROC, reinterpret_cast<win::LONG_PTR>(&RecordingProcedure)));
  // A selection change the combo box tells the control window.
  win::SendMessage(combo, win::CB_SETCURSEL, 1, 0);
  // The low word is the contained window's id, 1, and the high word the notification. CB_SETCURSEL
  // sends no CBN_SELCHANGE by itself, so the test sends the command in the combo's place.
  const win::WPARAM command = win::MAKEWPARAM(1, win::CBN_SELCHANGE);
  win::SendMessage(hwnd, win::WM_COMMAND, command, reinterpret_cast<win::LPARAM>(combo));
  // WM_NOTIFY names its sender in the header, whereas WM_COMMAND names it in lParam; the control
  // has to recognise both.
  win::NMHDR header{combo, 1, win::NM_CLICK};
  win::SendMessage(hwnd, win::WM_NOTIFY, 1, reinterpret_cast<win::LPARAM>(&header));
  // A command of another window is not the combo's.
  win::SendMessage(hwnd, win::WM_COMMAND, command, reinterpret_cast<win::LPARAM>(hwnd));
  // The old procedure goes back and the list is unset before the local vector ends, or later
  // messages would be written to a dead object.
  win::SetWindowLongPtr(combo, win::GWLP_WNDPROC,
                        reinterpret_cast<win::LONG_PTR>(contained_procedure));
  heard_messages = nullptr;
  // Three messages were sent and two are expected: the command carrying the control's own handle
  // must not be reflected.
  ASSERT_EQ(heard.size(), 2u);
  // The message number is added to the base 0xBC00: WM_COMMAND, 0x111, gives 0xBD11, and
  // WM_NOTIFY, 0x4E, gives 0xBC4E further down.
  EXPECT_EQ(heard[0].message, 0xBD11u);
  EXPECT_EQ(heard[0].wParam, command);
  EXPECT_EQ(heard[0].lParam, reinterpret_cast<win::LPARAM>(combo));
  EXPECT_EQ(heard[1].message, 0xBC4Eu);
  EXPECT_EQ(heard[1].lParam, reinterpret_cast<win::LPARAM>(&header));
  // The reflected selection change reached the combo's object, which raised its events.
  EXPECT_EQ(sink.Take(), (std::vector<std::string>{"3  D: 1", "2  D: 1"}));
}

TEST_F(TalvoraControlsTest, CallsFromAnotherThreadRunOnTheControlsThread) {
  win::ComPtr<win::IUnknown> control;
  const win::HWND hwnd = PlaceCombo(&control);
  ASSERT_TRUE(hwnd);
  ScriptedPeer* receiver_peer = nullptr;
  const win::ComPtr<ITalvoraXML> receiver = ScriptedPeer::Create(&receiver_peer);
  std::atomic<bool> answered_on_gui = false;
  // The handler only notes which thread it was called on; the answer to the count must arrive on
  // the UI thread although a worker asked for it.
  receiver_peer->Handle("CountComboResponse", [&](SOAPEnvelope&) {
    answered_on_gui = ui::IsGuiThread();
    return win::S_OK;
  });
  auto dispatch = Query<ITalvoraComboControl>(control.Get());
  std::atomic<bool> done = false;
  // Both results start as failures, so a call that never ran cannot pass. The plain variables are
  // written by the worker and read only after join.
  win::HRESULT fill_result = win::E_FAIL;
  win::HRESULT count_result = win::E_FAIL;
  win::LONG flags = 0;
  std::thread worker([&] {
    fill_result = Send(control.Get(), "GetComboResponse", "<Drive><Name>C:</Name></Drive>");
    count_result = Send(control.Get(), "CountCombo", "", receiver.Get());
    // Put and get go through the control's thread one after the other, so the read must see bit
    // 0x4 set.
    dispatch->put_TalvoraStyleFlags(0x4);
    dispatch->get_TalvoraStyleFlags(&flags);
    done = true;
  });
  // The worker's calls wait for this thread to run them, so it has to keep handling events until
  // the worker is done; joining straight away would leave each waiting for the other.
  while (!done)
    ui::ProcessPendingEvents();
  worker.join();
  EXPECT_EQ(fill_result, win::S_OK);
  EXPECT_EQ(count_result, win::S_OK);
  EXPECT_TRUE(answered_on_gui);
  EXPECT_EQ(win::SendMessage(Contained(hwnd), win::CB_GETCOUNT, 0, 0), 1);
  EXPECT_EQ(flags & 0x4, 0x4);
}

TEST_F(TalvoraControlsTest, AFillFromThePeerTellsTheSinksItIsEnumerated) {
  win::ComPtr<win::IUnknown> control;
  const win::HWND hwnd = PlaceCombo(&control);
  ASSERT_TRUE(hwnd);
  ScriptedPeer* peer = nullptr;
  const win::ComPtr<ITalvoraXML> translator = ScriptedPeer::Create(&peer);
  // GetCombo is the name the combo kind gives its binding as the default, so no request has to set
  // it first.
  peer->Reply("GetCombo", kTwoDrives);
  RecordingControlSink sink;
  Advise(control.Get(), sink);
  // The translator has to be in place before the flags, as the fill they start sends its request
  // there.
  ASSERT_EQ(Query<ITalvoraXML>(control.Get())->put_Translator(translator.Get()), win::S_OK);
  // Bit 0x10 starts the first fill.
  ASSERT_EQ(Query<ITalvoraComboControl>(control.Get())->put_TalvoraStyleFlags(0x10), win::S_OK);
  // The fill need not be finished when the flags call returns; the items are counted after the
  // pending work has run.
  Settle();
  EXPECT_EQ(win::SendMessage(Contained(hwnd), win::CB_GETCOUNT, 0, 0), 2);
  const std::vector<std::string> events = sink.Take();
  // Id 4 with an empty parent path and an empty item name: the enumeration of the top level is
  // complete. Other events may surround it, so it is searched for.
  EXPECT_NE(std::find(events.begin(), events.end(), "4  "), events.end());
}

// Leaves each message to the dialog manager's default handling.
win::INT_PTR QuietDialog(win::HWND, win::UINT, win::WPARAM, win::LPARAM) {
  return win::FALSE;
}

TEST_F(TalvoraControlsTest, ADialogPlacesTheControlItsTemplateNames) {
  const win::HMODULE dialogs =
      win::LoadLibrary("Z:" VRNL_BINARY_DIR "/tests/ControlsTestDialogs.dll");
  ASSERT_TRUE(dialogs);
  // A modeless dialog, so the call returns with its controls created and the test can go on
  // working with them.
  const win::HWND dialog =
      win::CreateDialogParam(dialogs, win::MAKEINTRESOURCE(100), parent_->m_hWnd, &QuietDialog, 0);
  ASSERT_TRUE(dialog);
  const win::HWND placed = win::GetDlgItem(dialog, 1001);
  ASSERT_TRUE(placed);
  // The style comes from the template and has to reach the window of the placed control.
  EXPECT_TRUE(win::GetWindowLongPtr(placed, win::GWL_STYLE) & win::WS_TABSTOP);
  const win::ComPtr<win::IUnknown> combo = ui::GetPlacedControl(dialog, 1001);
  ASSERT_TRUE(combo);
  RecordingControlSink sink;
  win::DWORD cookie = 0;
  // The sink is connected through the dialog and the control id, without the test handling the
  // control's connection point.
  ASSERT_EQ(
      ui::AdvisePlacedControl(dialog, 1001, sink.GetSink(), DIID__ITalvoraControlEvents, &cookie),
      win::S_OK);
  // D: is marked as selected in the data itself, so the fill alone must raise the selection
  // events.
  ASSERT_EQ(
      Send(combo.Get(), "GetComboResponse",
           "<Drive><Name>C:</Name></Drive><Drive><Name>D:</Name><Selected>1</Selected></Drive>"),
      win::S_OK);
  EXPECT_EQ(sink.Take(), (std::vector<std::string>{"3  D: 1", "2  D: 1"}));
  Shot("dialog");
  win::DestroyWindow(dialog);
  // Destroying the dialog must also remove the control from the lookup by id.
  EXPECT_FALSE(ui::GetPlacedControl(dialog, 1001));
}

// The edit event's sinks in order: the first that leaves a changed request ends the firing.
TEST_F(TalvoraControlsTest, TheListControlAnswersThroughItsListWindow) {
  win::ComPtr<win::IUnknown> control;
  const win::HWND hwnd = Place(CLSID_TalvoraListControlImpl, win::RECT{10, 10, 310, 150}, &control);
  ASSERT_TRUE(hwnd);
  ScriptedPeer* peer = nullptr;
  const win::ComPtr<ITalvoraXML> translator = ScriptedPeer::Create(&peer);
  // Both rows arrive selected, so a row can be unchecked afterwards.
  peer->Reply("GetRows",
              "<Row><Name>A</Name><Selected>1</Selected></Row><Row><Name>B</Name>"
              "<Selected>1</Selected></Row>");
  RecordingControlSink sink;
  Advise(control.Get(), sink);
  ASSERT_EQ(Query<ITalvoraXML>(control.Get())->put_Translator(translator.Get()), win::S_OK);
  // Replaces the default GetList by GetRows in the peer's own namespace, the one method the peer
  // has a reply for.
  ASSERT_EQ(Send(control.Get(), "InitializeList",
                 "<Get>GetRows</Get><Namespace>urn:peer</Namespace><TalvoraStyleFlags>10010"
                 "</TalvoraStyleFlags><WindowsStyleFlags>0000000D</WindowsStyleFlags>"),
            win::S_OK);
  Settle();
  EXPECT_EQ(win::SendMessage(Contained(hwnd), win::LVM_GETITEMCOUNT, 0, 0), 2);
  const std::vector<std::string> filled = sink.Take();
  EXPECT_NE(std::find(filled.begin(), filled.end(), "4  "), filled.end());
  // A request unchecks a row: the sinks hear it as a selection event.
  ASSERT_EQ(Send(control.Get(), "SelectList", "<ItemName>b</ItemName><Select>0</Select>"),
            win::S_OK);
  // Unchecking raises the selection event with 0 and no hilite event beside it.
  EXPECT_EQ(sink.Take(), (std::vector<std::string>{"3  B 0"}));
}

// Fires the edit event on a connection point that belongs to no control, so the order of the sinks
// and their answers are all that matters.
class EditSinks : public ::testing::Test {
 protected:
  // Makes a sink that notes each call as "request/element" and then answers with the given text; a
  // null answer leaves the request as it is. The vector must outlive the sink, which keeps a
  // pointer to it.
  win::ComPtr<win::EventSink> Sink(const char* answer, std::vector<std::string>* calls) {
    return win::EventSink::Create(
        DIID__ITalvoraControlEvents, [answer, calls](win::DISPID id, win::DISPPARAMS* params) {
          ASSERT_EQ(id, kEditEventDispid);
          ASSERT_EQ(params->cArgs, 3u);
          // Dispatch arguments are stored last first: index 0 is the BSTR to change, 1 the element
          // name and 2 the request.
          ASSERT_EQ(params->rgvarg[0].vt, win::VT_BYREF | win::VT_BSTR);
          calls->push_back(win::BstrToAnsi(params->rgvarg[2].bstrVal).value_or("") + "/" +
                           win::BstrToAnsi(params->rgvarg[1].bstrVal).value_or(""));
          if (answer)
            *params->rgvarg[0].pbstrVal = win::AnsiToBstr(answer);
        });
  }

  win::ConnectionPoint point_{nullptr, DIID__ITalvoraControlEvents};
};

TEST_F(EditSinks, TheFirstSinkThatChangesTheRequestEndsTheFiring) {
  std::vector<std::string> calls;
  CProxy_ITalvoraControlEvents events(point_);
  // Without a sink nobody can change the request, so the result is empty.
  EXPECT_EQ(events.Fire_EditEvent("<Set/>", "Name"), std::nullopt);  // no sink
  auto unchanged = Sink(nullptr, &calls);
  auto changing = Sink("<Set>changed</Set>", &calls);
  auto late = Sink("<Set>late</Set>", &calls);
  win::DWORD cookie = 0;
  // Sinks are called in the order they were connected, which the expected calls rely on. The
  // cookie is overwritten each time, as none of them is disconnected.
  ASSERT_EQ(point_.Advise(unchanged.Get(), &cookie), win::S_OK);
  // A sink that was called but changed nothing gives the same empty result as no sink at all.
  EXPECT_EQ(events.Fire_EditEvent("<Set/>", "Name"), std::nullopt);
  ASSERT_EQ(point_.Advise(changing.Get(), &cookie), win::S_OK);
  ASSERT_EQ(point_.Advise(late.Get(), &cookie), win::S_OK);
  // Drops the call made while only the first sink was connected.
  calls.clear();
  EXPECT_EQ(events.Fire_EditEvent("<Set/>", "Name"), "<Set>changed</Set>");
  // Two calls for three sinks: the first leaves the request alone, the second changes it and ends
  // the round, so the third is not asked.
  EXPECT_EQ(calls, (std::vector<std::string>{"<Set/>/Name", "<Set/>/Name"}));
}

}  // namespace
