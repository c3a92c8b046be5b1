// The tree control with the real engine as its translator, initialised with the wizard's own
// Initialize texts: the file tree ("GetFileTree"), the system settings ("GetSystemSettings") and
// the applications ("GetApplicationSettings"). This program runs itself on source-xp, as a
// program of the engine's folder, for each side test.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "controls/request/tests/control_requests_fixture.h"
#include "controls/request/tree_processes.h"
#include "controls/testing/wizard_texts.h"
#include "controls/tree/xml_tree_control.h"
#include "engine/module/kyv_engine_interfaces.h"
#include "engine/testing/sample_machines.h"
#include "platform/com/dispatch_impl.h"
#include "platform/com/runtime.h"
#include "platform/machine/machine_root.h"
#include "platform/ui/gui.h"
#include "platform/ui/input.h"
#include "platform/ui/responder.h"
#include "platform/ui/tests/recording_parent.h"
#include "shared/request/soap_namespaces.h"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// The side a run of this program plays; the side tests skip without it.
constexpr char kSideVariable[] = "VRNL_TREE_ENGINE_SIDE";
constexpr char kAnn[] = "C:\\Documents and Settings\\Ann";

// The engine seen through a translator that writes down each request before passing it on.
class RecordingTranslator : public win::ComObjectRoot, public win::DispatchImpl<ITalvoraXML> {
 public:
  static const win::InterfaceEntry* InterfaceMap() {
    static const win::InterfaceEntry map[] = {
        win::InterfaceEntryOf<RecordingTranslator, win::IUnknown, ITalvoraXML>(),
        win::InterfaceEntryOf<RecordingTranslator, win::IDispatch, ITalvoraXML>(),
        win::InterfaceEntryOf<RecordingTranslator, ITalvoraXML>(),
        {}};
    return map;
  }

  win::HRESULT get_Translator(ITalvoraXML**) override { return win::E_NOTIMPL; }
  win::HRESULT put_Translator(ITalvoraXML*) override { return win::E_NOTIMPL; }
  win::HRESULT ProcessXML(win::BSTR xml, ITalvoraXML* receiver) override {
    texts.push_back(win::BstrToAnsi(xml).value_or(std::string()));
    return engine->ProcessXML(xml, receiver);
  }

  // The ParentPath of each request of `method`, " (selected)" after a selected-only one.
  Lines Asked(const std::string& method) const {
    Lines paths;
    const std::regex parent("<ParentPath(?:/>|>([^<]*)</ParentPath>)");
    for (const std::string& text : texts) {
      if (text.find(":" + method + " ") == std::string::npos)
        continue;
      std::smatch found;
      std::string path;
      if (std::regex_search(text, found, parent))
        path = found[1];
      if (text.find("<SelectedOnly>true</SelectedOnly>") != std::string::npos)
        path += " (selected)";
      paths.push_back(path);
    }
    return paths;
  }

  win::ComPtr<ITalvoraXML> engine;
  std::vector<std::string> texts;
};

// The names and selections of the items of an answer, in document order ("+name" selected).
Lines Selections(const std::string& body) {
  Lines items;
  const std::regex item(
      "<Name>([^<]*)</Name>(?:<Title[^>]*(?:/>|>[^<]*</Title>))?<Selected>(\\w+)");
  for (std::sregex_iterator it(body.begin(), body.end(), item), end; it != end; ++it)
    items.push_back(((*it)[2] == "true" ? "+" : "-") + std::string((*it)[1]));
  return items;
}

class TreeEngineSide : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* side = std::getenv(kSideVariable);
    if (!side ||
        side != std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()))
      GTEST_SKIP() << "runs on a sample machine, started by TreeEngineTest";
    ASSERT_EQ(win::CoInitializeEx(nullptr, win::COINIT_MULTITHREADED), win::S_OK);
    com_initialized_ = true;
    ui::EnsureGui();
    XMLControl::RegisterTreeRequests();
    screenshots_ =
        fs::path(VRNL_BINARY_DIR) / "screenshots" / (std::string("TreeEngineTest.") + side);
    fs::remove_all(screenshots_);
    parent_ = std::make_unique<ui::testing::RecordingParent>(420, 320);
    win::CLSID clsid{};
    ASSERT_EQ(win::CLSIDFromProgID(u"KYVEngineImpl.KYVEngine.1", &clsid), win::S_OK);
    ASSERT_EQ(win::CoCreateInstance(clsid, nullptr, win::CLSCTX_INPROC_SERVER, IKYVEngine::kIid,
                                    engine_.ReleaseAndGetVoidAddressOf()),
              win::S_OK);
    win::ComObject<RecordingTranslator>* translator = nullptr;
    ASSERT_TRUE(win::SUCCEEDED(win::ComObject<RecordingTranslator>::CreateInstance(&translator)));
    translator_ = translator;
    translator_xml_ = win::ComPtr<ITalvoraXML>(translator);
    ASSERT_EQ(engine_->QueryInterface(ITalvoraXML::kIid,
                                      translator_->engine.ReleaseAndGetVoidAddressOf()),
              win::S_OK);
    ASSERT_FALSE(Engine("CreateKYVFile", "<Path>C:\\Migration\\tree.kyv</Path>").empty() &&
                 HasFailure());
  }
  void TearDown() override {
    if (control_)
      control_->Close();
    control_xml_ = {};
    translator_xml_ = {};
    engine_ = {};
    parent_.reset();
    ui::ProcessPendingEvents();
    if (com_initialized_)
      win::CoUninitialize();
  }

  // A new tree control whose translator is the engine.
  void Open() {
    win::ComObject<ControlUnderTest<XMLTreeControl>>* object = nullptr;
    ASSERT_TRUE(
        win::SUCCEEDED(win::ComObject<ControlUnderTest<XMLTreeControl>>::CreateInstance(&object)));
    control_ = object;
    control_xml_ = win::ComPtr<ITalvoraXML>(object);
    auto tree = std::make_unique<XMLTreeControl>();
    ASSERT_TRUE(tree->Create(win::WS_CHILD | win::WS_VISIBLE | 0x7, win::RECT{10, 10, 410, 310},
                             parent_.get(), 7));
    tree->InitializeXML(nullptr);
    control_->Open(std::move(tree), "GetTree", "SetTree");
    ASSERT_EQ(control_xml_->put_Translator(translator_xml_.Get()), win::S_OK);
  }
  // Sends a request in the controls' namespace to the control, with no receiver.
  void Send(const std::string& method, const std::string& body) {
    const win::UniqueBstr request(
        win::AnsiToBstr(ScriptedPeer::Envelope(method, kTalvoraControlsNamespace, body)));
    ASSERT_EQ(control_xml_->ProcessXML(request.Get(), nullptr), win::S_OK);
  }
  // The wizard's Initialize text `id` sent to the control, with `more_flags` added to its
  // TalvoraStyleFlags.
  void Initialize(int id, win::DWORD more_flags = 0) {
    std::string text = WizardInitializeText(id);
    ASSERT_FALSE(text.empty());
    if (more_flags) {
      const std::regex flags("<TalvoraStyleFlags>([0-9A-Fa-f]+)</TalvoraStyleFlags>");
      std::smatch found;
      ASSERT_TRUE(std::regex_search(text, found, flags));
      char word[24] = {};
      std::snprintf(word, sizeof word, "%08lX",
                    std::stoul(found[1], nullptr, 16) | static_cast<unsigned long>(more_flags));
      text = found.prefix().str() + "<TalvoraStyleFlags>" + word + "</TalvoraStyleFlags>" +
             found.suffix().str();
    }
    const win::UniqueBstr request(win::AnsiToBstr(text));
    ASSERT_EQ(control_xml_->ProcessXML(request.Get(), nullptr), win::S_OK);
  }
  // The body of the engine's answer; a fault fails the test.
  std::string Engine(const std::string& method, const std::string& body = std::string()) {
    return Answer(translator_->engine.Get(),
                  ScriptedPeer::Envelope(method, kKYVEngineNamespace, body));
  }
  // The body of the control's answer to a request of the engine's namespace.
  std::string Control(const std::string& method, const std::string& body) {
    return Answer(control_xml_.Get(), ScriptedPeer::Envelope(method, kKYVEngineNamespace, body));
  }
  std::string Answer(ITalvoraXML* to, const std::string& request) {
    ScriptedPeer* receiver = nullptr;
    const win::ComPtr<ITalvoraXML> held = ScriptedPeer::Create(&receiver);
    const win::UniqueBstr text(win::AnsiToBstr(request));
    EXPECT_EQ(to->ProcessXML(text.Get(), held.Get()), win::S_OK);
    if (receiver->texts.size() != 1u) {
      ADD_FAILURE() << "no single answer to " << request;
      return std::string();
    }
    SOAPEnvelope reply(receiver->texts[0]);
    EXPECT_FALSE(reply.GetBody().HasFault()) << receiver->texts[0];
    const std::string method = xml_test::Xml(reply.GetBody().GetMethodElement());
    const std::size_t open = method.find('>');
    const std::size_t close = method.rfind("</");
    return open == std::string::npos || close == std::string::npos || close < open
               ? std::string()
               : method.substr(open + 1, close - open - 1);
  }

  XMLTreeControl& Tree() { return *control_->window; }
  win::HTREEITEM At(const std::string& path) {
    const win::HTREEITEM item = Tree().FindItem(path);
    EXPECT_TRUE(item) << path;
    return item;
  }
  void Settle() {
    for (int round = 0; round < 20; ++round)
      ui::ProcessPendingEvents();
  }
  void Expand(const std::string& path) {
    Tree().Expand(At(path), win::TVE_EXPAND);
    Settle();
  }
  int CheckOf(const std::string& path) { return Tree().GetItemCheck(At(path)); }
  // The names of the children of `path`, in order.
  Lines Children(const std::string& path) {
    Lines names;
    for (win::HTREEITEM child = Tree().GetChildItem(path.empty() ? win::TVI_ROOT : At(path)); child;
         child = Tree().GetNextSiblingItem(child))
      names.push_back(Tree().GetItemText(child));
    return names;
  }
  void Shot(const std::string& name) {
    EXPECT_TRUE(ui::SaveScreenshot(*parent_, screenshots_ / (name + ".png")));
  }

  win::ComPtr<IKYVEngine> engine_;
  RecordingTranslator* translator_ = nullptr;
  win::ComPtr<ITalvoraXML> translator_xml_;
  ControlUnderTest<XMLTreeControl>* control_ = nullptr;
  win::ComPtr<ITalvoraXML> control_xml_;
  std::unique_ptr<ui::testing::RecordingParent> parent_;
  fs::path screenshots_;

 private:
  bool com_initialized_ = false;
};

TEST_F(TreeEngineSide, FileTree) {
  ASSERT_NO_FATAL_FAILURE(Open());
  ASSERT_NO_FATAL_FAILURE(Initialize(3534));
  // The top level is there when the request returns.
  EXPECT_EQ(translator_->Asked("GetFileTree"), Lines{""});
  const Lines top = Children("");
  ASSERT_NE(std::find(top.begin(), top.end(), "C:"), top.end());
  EXPECT_EQ(Tree().GetItemCheck(At("C:")), check_state::kUnchecked);

  Expand("C:");
  Tree().Expand(At("C:"), win::TVE_COLLAPSE);
  Settle();
  Expand("C:");
  EXPECT_EQ(translator_->Asked("GetFileTree"), (Lines{"", "C:"}));

  const std::string profile = std::string(kAnn);
  Expand("C:\\Documents and Settings");
  Expand(profile);
  Expand(profile + "\\Application Data");
  control_->events.Take();
  // The user checks Application Data: what is loaded below it is checked, what comes later
  // comes checked, and its ancestors are partly checked.
  Tree().ToggleCheck(Tree().GetData(At(profile + "\\Application Data")));
  Settle();
  EXPECT_EQ(control_->events.Take(), (Lines{"Selected(" + profile + ",Application Data,1)"}));
  EXPECT_EQ(CheckOf(profile + "\\Application Data\\Sample Vendor"), check_state::kChecked);
  Expand(profile + "\\Application Data\\Sample Vendor");
  Expand(profile + "\\Application Data\\Sample Vendor\\Editor");
  EXPECT_EQ(CheckOf(profile + "\\Application Data\\Sample Vendor\\Editor\\editor.ini"),
            check_state::kChecked);
  for (const std::string& path :
       {std::string("C:"), std::string("C:\\Documents and Settings"), profile})
    EXPECT_EQ(CheckOf(path), check_state::kPartial) << path;
  Tree().CTreeCtrl::SelectItem(At(profile + "\\Application Data\\Sample Vendor\\Editor"));
  Shot("checked");

  // The control's selection, sent to the engine as its GetFileTreeResponse, selects the same
  // files there.
  const std::string selection =
      Control("GetFileTree", "<SelectedOnly>true</SelectedOnly><Recurse>true</Recurse>");
  const Lines chosen = Selections(selection);
  EXPECT_EQ(chosen, (Lines{"-C:", "-Documents and Settings", "-Ann", "+Application Data",
                           "+Sample Vendor", "+Editor", "+editor.ini"}))
      << selection;
  Engine("GetFileTreeResponse", selection.substr(selection.find("<FileTree>")));
  EXPECT_EQ(Selections(Engine("GetFileTree", "<SelectedOnly>true</SelectedOnly>")), chosen);
}

TEST_F(TreeEngineSide, CheckedFilesLoadAtOnceAndARefreshMerges) {
  // The engine already holds a selection: Ann's desktop.
  Engine("GetFileTree", std::string("<ParentPath>") + kAnn + "</ParentPath>");
  Engine("SetFileTree", std::string("<ParentPath>") + kAnn +
                            "</ParentPath><FileTree><Name>Desktop</Name><Selected>true</Selected>"
                            "<SubTree/></FileTree>");
  ASSERT_NO_FATAL_FAILURE(Open());
  // With style flag 0x100 a second fill, of the checked items, loads them below the top level.
  ASSERT_NO_FATAL_FAILURE(Initialize(3534, 0x100));
  EXPECT_EQ(translator_->Asked("GetFileTree"), (Lines{"", " (selected)"}));
  const std::string desktop = std::string(kAnn) + "\\Desktop";
  EXPECT_EQ(CheckOf(desktop), check_state::kChecked);
  EXPECT_EQ(CheckOf(desktop + "\\notes.txt"), check_state::kChecked);
  EXPECT_EQ(CheckOf(kAnn), check_state::kPartial);

  // F5 on Ann: what comes again keeps its expansion and check, what is new is added, what is
  // gone goes.
  Expand("C:");
  Expand("C:\\Documents and Settings");
  Expand(kAnn);
  Expand(desktop);
  const fs::path host = engine_testing::DriveCPath(machine::CurrentRoot(), desktop);
  std::ofstream(host / "late.txt") << "late";
  fs::remove(host / "notes.txt");
  fs::create_directories(engine_testing::DriveCPath(machine::CurrentRoot(), kAnn) / "Later");
  Tree().CTreeCtrl::SelectItem(At(kAnn));
  ui::PressKey(Tree().m_hWnd, win::VK_F5);
  Settle();
  const Lines ann = Children(kAnn);
  EXPECT_NE(std::find(ann.begin(), ann.end(), "Later"), ann.end());
  EXPECT_TRUE(Tree().IsExpanded(At(desktop)));
  EXPECT_EQ(CheckOf(desktop), check_state::kChecked);
  EXPECT_EQ(Children(desktop), Lines{"late.txt"});
  EXPECT_EQ(Tree().GetPendingOperation(), TalvoraTreeControl::kNone);
}

TEST_F(TreeEngineSide, SettingsAndApplications) {
  ASSERT_NO_FATAL_FAILURE(Open());
  ASSERT_NO_FATAL_FAILURE(Initialize(3535));
  EXPECT_EQ(translator_->Asked("GetSystemSettings"), Lines{""});
  const Lines settings = Children("");
  for (const char* name : {"Desktop", "Mouse"})
    EXPECT_NE(std::find(settings.begin(), settings.end(), name), settings.end()) << name;
  Shot("system settings");
  control_->Close();
  control_ = nullptr;
  control_xml_ = {};

  // A filter sent before the Initialize request keeps its items out of the applications.
  ASSERT_NO_FATAL_FAILURE(Open());
  Send("ShowTreeItems",
       "<ElementName>Title</ElementName><ElementValue>Sample Spreadsheet</ElementValue>"
       "<Hide>true</Hide>");
  ASSERT_NO_FATAL_FAILURE(Initialize(3531));
  EXPECT_EQ(translator_->Asked("GetApplicationSettings").front(), "");
  const Lines applications = Children("");
  EXPECT_NE(std::find(applications.begin(), applications.end(), "Sample Editor"),
            applications.end());
  EXPECT_EQ(std::find(applications.begin(), applications.end(), "Sample Spreadsheet"),
            applications.end());
  Shot("applications");
}

class TreeEngineTest : public engine_testing::SampleMachinesTest {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(MakeMachines("vrnl-tree-engine-")); }

  // This program's side test run on source-xp as a program of the engine's folder.
  static engine_testing::ProgramOutcome RunSide(const std::string& side) {
    using engine_testing::ShellQuoted;
    const fs::path self = fs::read_symlink("/proc/self/exe");
    return engine_testing::RunShell(
        std::string(kSideVariable) + "=" + side +
        " VRNL_MACHINE=" + ShellQuoted(Source().string()) + " VRNL_IMAGE=" +
        ShellQuoted(std::string(engine_testing::kEngineFolder) + "\\VarnellTanPro.exe") + " " +
        ShellQuoted(self.string()) + " --gtest_filter=TreeEngineSide." + side);
  }
  static void ExpectPassed(const engine_testing::ProgramOutcome& outcome) {
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    EXPECT_EQ(outcome.output.find("[  SKIPPED ]"), std::string::npos) << outcome.output;
  }
};

TEST_F(TreeEngineTest, TheFileTreeFetchesOnExpansionAndItsSelectionSelectsTheSameFiles) {
  ExpectPassed(RunSide("FileTree"));
}

TEST_F(TreeEngineTest, TheCheckedFilesLoadWithTheTopLevelAndARefreshMerges) {
  ExpectPassed(RunSide("CheckedFilesLoadAtOnceAndARefreshMerges"));
}

TEST_F(TreeEngineTest, TheSettingsTextsFillFromTheEngine) {
  ExpectPassed(RunSide("SettingsAndApplications"));
}

}  // namespace
