/*
 * Checks that events fired by a script reach the executor's handler and have their effects:
 * message boxes, log lines, tree items, mapped paths and recorded errors. Some tests run a real
 * detection function with the handler advised to the script; others call the handler's Invoke
 * directly with an event id and arguments. Both ways work on one executor, whose flags, script
 * state and system information have to be set before the event is fired. Text passed in variants
 * is owned by the test and cleared by it.
 */
#include "engine/executor/executor_event_handler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/executor/event_sink_map.h"
#include "engine/executor/executor_command.h"
#include "engine/executor/executor_script_state.h"
#include "engine/executor/executor_thread.h"
#include "engine/executor/tests/script_machine_test.h"
#include "engine/settings/settings_tree_manager.h"
#include "platform/com/bstr.h"
#include "platform/com/com_object.h"
#include "platform/com/no_dispatch.h"
#include "platform/com/variant.h"
#include "platform/ui/responder.h"

namespace {

using kyvscript::IScript;
using kyvscript::IScriptEvaluator2;

// Covers events that only do something (Message, Print) and events whose answer steers the script
// (GetPlatform, KEYEXISTS). The key is never created, so the Else branch shows which answer the
// script received.
constexpr char kScript[] =
    "DetectFunction Detection() {\n"
    "  Message(\"Hello from the script\");\n"
    "  Print(\"printed\", DETAILED);\n"
    "  IF (GetPlatform() == WINXP) Print(\"on xp\", DETAILED);\n"
    "  IF (KEYEXISTS(\"HKCU\\Software\\Unfilled\", TRUE)) {\n"
    "    Print(\"answered\", DETAILED);\n"
    "  } Else {\n"
    "    Print(\"default\", DETAILED);\n"
    "  }\n"
    "}\n";

class ExecutorEventHandlerTest : public ScriptMachineTest {
 protected:
  void SetUp() override {
    ScriptMachineTest::SetUp();
    WriteFile("Scripts\\Sink.script", kScript);
    // CreateScript checks with assertions of its own; the wrapper ends SetUp if one of them fails,
    // before the null script is used below. The script file has to be written first.
    ASSERT_NO_FATAL_FAILURE(CreateScript("Sink", script_));
    ASSERT_EQ(
        script_->QueryInterface(IScriptEvaluator2::kIid, evaluator_.ReleaseAndGetVoidAddressOf()),
        win::S_OK);
  }
  void TearDown() override {
    // The interfaces are released before the base class takes down the machine; left to the
    // destructors, they would be released after it.
    evaluator_.Reset();
    script_.Reset();
    ScriptMachineTest::TearDown();
  }

  // Runs the detection function with the handler advised, as a script run does.
  void RunDetection(ExecutorEventHandler& handler) {
    // The handler is connected only while this scope lives, and its cookie returns to the
    // unadvised value afterwards. The events must therefore arrive during Detect.
    EventSinkAdviseScope scope(handler, script_.Get());
    ASSERT_TRUE(scope.IsAdvised());
    EXPECT_NE(handler.GetCookie(), ExecutorEventHandler::kUnadvisedCookie);
    evaluator_->Detect();
  }

  std::vector<std::string> ShownBoxes() const {
    std::vector<std::string> texts;
    // The list also holds other windows, so only message boxes are picked, in the order they were
    // shown.
    for (const ui::ShownWindow& window : ui::Responder::Instance().Shown()) {
      if (window.message_box)
        texts.push_back(window.text);
    }
    return texts;
  }

  win::ComPtr<IScript> script_;
  win::ComPtr<IScriptEvaluator2> evaluator_;
  ExecutorThread executor_{1};
};

TEST_F(ExecutorEventHandlerTest, CountingPassShowsAndLogsNothing) {
  ExecutorEventHandler handler(&executor_);
  {
    // The handler is made outside this scope, so what silences it is the state at the time of the
    // event and not at its construction.
    CommandCountingScope counting(StatusPtr(new Status(0, 100)), false, nullptr);
    RunDetection(handler);
  }
  EXPECT_EQ(handler.GetCookie(), ExecutorEventHandler::kUnadvisedCookie);
  EXPECT_TRUE(ShownBoxes().empty());
  EXPECT_TRUE(debug_log_.lines().empty());
  EXPECT_TRUE(tree_log_.lines().empty());
}

TEST_F(ExecutorEventHandlerTest, ScriptEventsReachTheirHandlers) {
  ExecutorEventHandler handler(&executor_);
  RunDetection(handler);
  // Message both shows a box and writes the debug log, while Print only writes the log.
  EXPECT_EQ(ShownBoxes(), std::vector<std::string>{"Hello from the script"});
  // GetPlatform answers XP; the key is not there.
  EXPECT_EQ(debug_log_.entries(), (std::vector<std::pair<std::string, int>>{
                                      {"Hello from the script", 0},
                                      {"printed", 2},
                                      {"on xp", 2},
                                      {"Key does not exist: \"HKCU\\Software\\Unfilled\"", 0},
                                      {"default", 2}}));
  EXPECT_TRUE(tree_log_.lines().empty());

  debug_log_.Clear();
  // While validating, the Print lines also go to the tree log. The message and the missing key do
  // not appear there.
  executor_.GetScriptState().SetValidating(true);
  RunDetection(handler);
  EXPECT_EQ(tree_log_.lines(), (std::vector<std::string>{"printed", "on xp", "default"}));
  EXPECT_EQ(handler.GetCookie(), ExecutorEventHandler::kUnadvisedCookie);
}

// Invokes one event on the handler with the arguments given first to last, the result preset to
// the number 77.
win::VARIANT Invoke(ExecutorEventHandler& handler,
                    win::DISPID id,
                    std::vector<win::VARIANT> arguments) {
  // Dispatch calls expect the last argument first. The copies are shallow, so texts in them still
  // belong to the caller, who clears them.
  std::vector<win::VARIANT> reversed(arguments.rbegin(), arguments.rend());
  win::DISPPARAMS params{reversed.data(), nullptr, static_cast<win::UINT>(reversed.size()), 0};
  win::VARIANT result;
  win::VariantInit(&result);
  // The preset lets a test tell a result that was left alone from one that was set to 0.
  result.vt = win::VT_I4;
  result.lVal = 77;
  EXPECT_EQ(
      handler.Invoke(id, kyvscript::IScriptEvents::kIid, 0, 0, &params, &result, nullptr, nullptr),
      win::S_OK);
  return result;
}

win::VARIANT Long(win::LONG value) {
  win::VARIANT variant;
  win::VariantInit(&variant);
  variant.vt = win::VT_I4;
  variant.lVal = value;
  return variant;
}

TEST_F(ExecutorEventHandlerTest, PlatformNumbersAndEventsWithoutHandler) {
  ExecutorEventHandler handler(&executor_);
  EXPECT_EQ(Invoke(handler, 27, {Long(0)}).lVal, OperatingSystemInfo::kWindowsXP);

  // A machine the classification does not list (version 6.0) answers 256.
  win::OSVERSIONINFOA info = executor_.GetOperatingSystemInfo().GetVersionInfo();
  // Only the version numbers are changed; the other fields stay those of the sample machine.
  info.dwMajorVersion = 6;
  info.dwMinorVersion = 0;
  OperatingSystemInfo vista;
  vista.SetVersionInfo(info);
  executor_.SetOperatingSystemInfo(vista);
  // Argument 1 follows the system information now held by the executor, while argument 0 still
  // answers XP.
  EXPECT_EQ(Invoke(handler, 27, {Long(1)}).lVal, 256);
  EXPECT_EQ(Invoke(handler, 27, {Long(0)}).lVal, OperatingSystemInfo::kWindowsXP);

  // SendDebugInfo and unknown ids leave the result as preset.
  for (win::DISPID id : {52, 0, 53}) {
    // Names the event id in a failure message, since the three turns share the same checks.
    SCOPED_TRACE(id);
    win::VARIANT result = Invoke(handler, id, {Long(1)});
    EXPECT_EQ(result.vt, win::VT_I4);
    EXPECT_EQ(result.lVal, 77);
  }
  // Unlike the ids above, this one replaces the preset 77 with 0, even without arguments.
  EXPECT_EQ(Invoke(handler, 18, {}).lVal, 0);

  win::VARIANT path = Invoke(handler, 47, {});
  ASSERT_EQ(path.vt, win::VT_BSTR);
  EXPECT_EQ(win::BstrToAnsi(path.bstrVal).value_or(""), "C:\\WINDOWS");
  // The text in the result was handed over to the caller, so it has to be freed here.
  win::VariantClear(&path);
}

TEST_F(ExecutorEventHandlerTest, OptionAndDocExtEventsFillTheTreeOfTheDetection) {
  // The script object already exists from SetUp, yet the new text is what runs: the file is read
  // when the detection starts.
  WriteFile("Scripts\\Sink.script",
            "DetectFunction Detection() {\n"
            "  Option(\"Office\\Word\", \"StoreWord\", \"ApplyWord\");\n"
            "  DocExt(\"Office\\Word\", \".doc\");\n"
            "}\n");
  executor_.SetFlag(ExecutorThread::kSourceSide, true);
  ExecutorScriptState& state = executor_.GetScriptState();
  // The handler takes the script path of new items from this state, and the tree from the kind set
  // next. The same kind, 1, is used below to fetch the tree.
  state.SetCurrentScript("Application Scripts\\Sink.script");
  state.SetTreeKind(1);
  ExecutorEventHandler handler(&executor_);
  RunDetection(handler);
  SettingsTree& tree = *executor_.GetSettingsTreeManager().GetCurrentTree(1);
  const SettingsTree::Node* word = tree.FindByPath("Office\\Word");
  ASSERT_NE(word, nullptr);
  EXPECT_EQ(word->item.GetStoreFunction(), "StoreWord");
  EXPECT_EQ(word->item.GetApplyFunction(), "ApplyWord");
  EXPECT_EQ(word->item.GetScriptPath(), "Application Scripts\\Sink.script");
  // The extension is not put directly under the option but under a documents item between the two.
  EXPECT_NE(tree.FindByPath("Office\\Word\\" + GetDocumentsItemName() + "\\.doc"), nullptr);
}

// Allocates the text, so whoever receives the variant must clear it.
win::VARIANT Text(const std::string& text) {
  win::VARIANT variant;
  win::VariantInit(&variant);
  variant.vt = win::VT_BSTR;
  variant.bstrVal = win::AnsiToBstr(text);
  return variant;
}

// Takes the text out of a text result.
std::string TextOf(win::VARIANT result) {
  std::string text =
      result.vt == win::VT_BSTR ? win::BstrToAnsi(result.bstrVal).value_or("") : "<no text>";
  win::VariantClear(&result);
  return text;
}

TEST_F(ExecutorEventHandlerTest, PathEventsReachThePathMap) {
  executor_.SetFlag(ExecutorThread::kDestinationSide, true);
  executor_.GetScriptState().SetCurrentScript("C:\\Scripts\\Sink.script");
  ExecutorEventHandler handler(&executor_);
  std::vector<win::VARIANT> map_path = {Text("C:\\Old"), Text("C:\\New")};
  // Records that C:\Old becomes C:\New; the answer itself is only 0.
  EXPECT_EQ(Invoke(handler, 16, map_path).lVal, 0);
  std::vector<win::VARIANT> get = {Text("C:/Old/a.ini"), Text("/")};
  // The path is given with slashes and still matches the mapping recorded with backslashes. The
  // second argument sets the separator of the answer, so C:/Old/a.ini becomes C:/New/a.ini.
  EXPECT_EQ(TextOf(Invoke(handler, 17, get)), "C:/New/a.ini");
  EXPECT_EQ(TextOf(Invoke(handler, 42, {})), "");
  EXPECT_EQ(TextOf(Invoke(handler, 45, {})), "C:\\WINDOWS\\system32");
  // Both argument lists are used by the calls above, so their texts are freed only now, once each.
  for (std::vector<win::VARIANT>* arguments : {&map_path, &get}) {
    for (win::VARIANT& argument : *arguments)
      win::VariantClear(&argument);
  }
}

TEST_F(ExecutorEventHandlerTest, ErrorEventsReachTheScriptState) {
  ExecutorEventHandler handler(&executor_);
  win::VARIANT path;
  win::VariantInit(&path);
  path.vt = win::VT_BSTR;
  path.bstrVal = win::AnsiToBstr("C:\\Scripts\\Sink.script");
  // The arguments are the error number, the line and the script path: 4 selects the text about an
  // undefined function, and 12 appears as the line.
  EXPECT_EQ(Invoke(handler, 40, {Long(4), Long(12), path}).lVal, 0);
  win::VariantClear(&path);
  EXPECT_TRUE(executor_.GetScriptState().HasFailed());
  EXPECT_EQ(event_log_.entries(),
            (std::vector<std::pair<std::string, int>>{
                {"Had syntax errors", 2}, {"Undefined function calledon Line: 12", 3}}));
}

// An enumeration command double: answers with a text made from its key.
class KeyEchoCommand : public ExecutorCommand {
 public:
  // The text is kept by reference, so the string given by the caller must outlive the command.
  KeyEchoCommand(ExecutorThread* executor, const std::string& key, std::string& text)
      : ExecutorCommand(executor, true), key_(key), text_(text) {}
  bool Execute() override {
    ++runs;
    text_ = "value of " + key_;
    return true;
  }
  // Shared by all instances, because the handler makes the command itself and a test cannot reach
  // it. A test sets it to 0 before use.
  static inline int runs = 0;

 private:
  std::string key_;
  std::string& text_;
};

// A dispatch object that is no symbol.
class PlainDispatch : public win::ComObjectRoot, public win::NoDispatch<win::IDispatch> {
 public:
  static const win::InterfaceEntry* InterfaceMap() {
    // The empty last entry ends the map. The array is static because callers keep using the
    // returned pointer.
    static const win::InterfaceEntry map[] = {
        win::InterfaceEntryOf<PlainDispatch, win::IDispatch>(), {}};
    return map;
  }
};

TEST_F(ExecutorEventHandlerTest, EnumerationEventWithoutSymbolAnswersOneAndRunsNothing) {
  ExecutorEventHandler handler(&executor_);
  win::ComObject<PlainDispatch>* plain = nullptr;
  ASSERT_EQ(win::ComObject<PlainDispatch>::CreateInstance(&plain), win::S_OK);
  // Holds a reference for the rest of the test. The argument below only borrows the pointer and is
  // not cleared.
  win::ComPtr<win::IDispatch> keep(plain);
  win::VARIANT argument;
  win::VariantInit(&argument);
  argument.vt = win::VT_DISPATCH;
  argument.pdispVal = plain;
  win::DISPPARAMS params{&argument, nullptr, 1, 0};
  KeyEchoCommand::runs = 0;
  // The event function is called directly, so the command double can be given as its type. The
  // object offers no symbol, so the answer is 1 and no command is made to run.
  EventResult result = HandleEnumerationEvent<KeyEchoCommand>(handler, EventArguments(&params));
  EXPECT_EQ(result.number, 1);
  EXPECT_EQ(KeyEchoCommand::runs, 0);
}

}  // namespace
