/*
 * Matches windows that come up against scripted rules, answers them and keeps a record of what was
 * shown. Consider does the work for one window: it reads the texts, takes the first fitting rule,
 * records the window, saves its picture and then answers. NoteAnswer later fills in the result,
 * finding the record through `open`. One mutex guards the rules and records; it is released before
 * callbacks, screenshots and answers, because those may call back into the Responder and the mutex
 * cannot be locked twice by one thread.
 */
#include "platform/ui/responder.h"

#include <QPixmap>
#include <QWidget>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>

#include "platform/ui/gui.h"
#include "platform/ui/message_box_info.h"
#include "platform/ui/user.h"
#include "platform/ui/window_host.h"

namespace ui {
namespace {

struct BoxRule {
  std::string text_part;
  int answer;
  std::function<void()> before;
};

struct DialogRule {
  std::string caption_part;
  std::function<void(win::HWND)> action;
};

std::string TextOf(win::HWND hwnd) {
  char text[4096] = {};
  win::GetWindowText(hwnd, text, sizeof text);
  return text;
}

// A dialog's static texts and push buttons, in z-order.
void CollectControls(win::HWND dialog, ShownWindow* shown) {
  for (win::HWND child = win::GetWindow(dialog, win::GW_CHILD); child;
       child = win::GetWindow(child, win::GW_HWNDNEXT)) {
    char class_name[32] = {};
    win::GetClassName(child, class_name, sizeof class_name);
    auto style = static_cast<win::DWORD>(win::GetWindowLongPtr(child, win::GWL_STYLE));
    // Tests the child's own style bit, which is set even while the dialog itself is hidden;
    // IsWindowVisible would then say false.
    if (!(style & win::WS_VISIBLE))
      continue;
    std::string text = TextOf(child);
    // Button types 0 and 1 are the plain and the default push button; check boxes and radio
    // buttons have higher values. A message box's static is passed over because Consider has
    // already taken the text from the box's info.
    if (std::string_view(class_name) == "Button" && (style & win::BS_TYPEMASK) <= 1) {
      shown->buttons.push_back(text);
    } else if (std::string_view(class_name) == "Static" && !text.empty() && !shown->message_box) {
      shown->text += (shown->text.empty() ? "" : "\n") + text;
    }
  }
}

// Number 3 with the caption "Save file?" gives "3-Save_file_.png". The number keeps the names
// apart when captions agree.
std::string FileNameFor(std::size_t number, const std::string& caption) {
  std::string name = std::to_string(number) + "-";
  for (char c : caption.substr(0, 40))
    name.push_back(std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
  return name + ".png";
}

}  // namespace

// `open` maps a window to its index in `shown`. Records are added at the end and both containers
// are cleared together, so an index stays valid as long as its entry exists.
struct Responder::State {
  mutable std::mutex lock;
  std::deque<BoxRule> box_rules;
  std::deque<DialogRule> dialog_rules;
  std::filesystem::path screenshots;
  std::vector<ShownWindow> shown;
  std::map<win::HWND, std::size_t> open;  // shown windows not yet answered
  std::vector<win::UINT> beeps;
};

Responder::Responder() : state_(std::make_unique<State>()) {}
Responder::~Responder() = default;

Responder& Responder::Instance() {
  // Built once and not deleted, so it can still be used while the process shuts down.
  // ReadEnvironment works on `made`, since calling Instance from inside this initializer would
  // re-enter it.
  static auto* responder = [] {
    auto* made = new Responder;
    made->ReadEnvironment();
    return made;
  }();
  return *responder;
}

void Responder::ReadEnvironment() {
  if (const char* folder = std::getenv("VRNL_SCREENSHOTS"); folder && *folder)
    SetScreenshotFolder(folder);
  const char* script = std::getenv("VRNL_RESPONDER_SCRIPT");
  if (!script || !*script)
    return;
  std::ifstream in(script);
  std::string line;
  while (std::getline(in, line)) {
    // "box ANSWER TEXT", "dialog BUTTON CAPTION" or "leave CAPTION": the rest of the line is
    // the text part.
    std::istringstream words(line);
    std::string kind;
    int answer = 0;
    if (words >> kind && kind == "leave") {
      std::string part;
      std::getline(words >> std::ws, part);
      OnNextDialog(part, {});
      continue;
    }
    if (!(words >> answer))
      continue;
    std::string part;
    std::getline(words >> std::ws, part);
    if (kind == "box")
      AnswerNextBox(part, answer);
    else if (kind == "dialog")
      OnNextDialog(part, [answer](win::HWND dialog) {
        if (!PressButton(dialog, answer))
          win::SendMessage(dialog, win::WM_COMMAND,
                           win::MAKEWPARAM(static_cast<win::WORD>(answer), win::BN_CLICKED), 0);
      });
  }
}

void Responder::AnswerNextBox(std::string text_part, int answer) {
  AnswerNextBox(std::move(text_part), answer, {});
}

void Responder::AnswerNextBox(std::string text_part, int answer, std::function<void()> before) {
  std::lock_guard guard(state_->lock);
  state_->box_rules.push_back({std::move(text_part), answer, std::move(before)});
}

void Responder::OnNextDialog(std::string caption_part, std::function<void(win::HWND)> action) {
  std::lock_guard guard(state_->lock);
  state_->dialog_rules.push_back({std::move(caption_part), std::move(action)});
}

void Responder::SetScreenshotFolder(std::filesystem::path folder) {
  std::lock_guard guard(state_->lock);
  state_->screenshots = std::move(folder);
}

std::vector<ShownWindow> Responder::Shown() const {
  std::lock_guard guard(state_->lock);
  return state_->shown;
}

std::vector<win::UINT> Responder::Beeps() const {
  std::lock_guard guard(state_->lock);
  return state_->beeps;
}

void Responder::Reset() {
  std::lock_guard guard(state_->lock);
  state_->box_rules.clear();
  state_->dialog_rules.clear();
  state_->shown.clear();
  state_->open.clear();
  state_->beeps.clear();
}

void Responder::Consider(win::HWND window) {
  ShownWindow shown;
  shown.caption = TextOf(window);
  const MessageBoxInfo* box = FindMessageBoxInfo(window);
  if (box) {
    shown.message_box = true;
    shown.text = box->text;
    shown.icon = box->type & win::MB_ICONMASK;
  }
  // Comes after message_box is set, because CollectControls tests it.
  CollectControls(window, &shown);

  std::optional<int> answer;
  std::function<void()> before;
  std::optional<std::function<void(win::HWND)>> action;
  std::filesystem::path folder;
  {
    std::lock_guard guard(state_->lock);
    folder = state_->screenshots;
    // Message boxes are matched by their text, dialogs by their caption. The search takes the
    // first rule that fits, which need not be the head of the queue; an empty part fits
    // everything.
    if (box) {
      auto rule = std::find_if(
          state_->box_rules.begin(), state_->box_rules.end(),
          [&](const BoxRule& r) { return shown.text.find(r.text_part) != std::string::npos; });
      if (rule != state_->box_rules.end()) {
        answer = rule->answer;
        before = std::move(rule->before);
        state_->box_rules.erase(rule);
      }
    } else {
      auto rule = std::find_if(state_->dialog_rules.begin(), state_->dialog_rules.end(),
                               [&](const DialogRule& r) {
                                 return shown.caption.find(r.caption_part) != std::string::npos;
                               });
      if (rule != state_->dialog_rules.end()) {
        action = rule->action;
        state_->dialog_rules.erase(rule);
      }
    }
    if (!folder.empty())
      shown.screenshot =
          folder / FileNameFor(state_->shown.size() + 1, box ? shown.text : shown.caption);
    // The size before push_back is the index the new record will have.
    state_->open[window] = state_->shown.size();
    state_->shown.push_back(shown);
  }
  // Taken before the answer, which may close the window.
  if (!folder.empty())
    SaveScreenshot(window, shown.screenshot);
  if (before)
    before();
  // A `leave` rule gives an `action` that is present but holds an empty function, so this default
  // is passed over and nothing is called below. That is how it differs from having no rule.
  if (!answer && !action && IsUnattended())
    answer = box ? box->default_id : win::IDCANCEL;
  if (action) {
    if (*action)
      (*action)(window);
  } else if (answer && box) {
    win::EndDialog(window, *answer);
  } else if (answer && !PressButton(window, *answer)) {
    // A dialog without such a button at hand is given the command alone.
    win::SendMessage(window, win::WM_COMMAND,
                     win::MAKEWPARAM(static_cast<win::WORD>(*answer), win::BN_CLICKED), 0);
  }
}

// `window` is just a key here, so it may already be destroyed. A window that was not recorded, or
// was forgotten by Reset, is ignored. Erasing the entry keeps a later window with the same handle
// value from reaching the old record.
void Responder::NoteAnswer(win::HWND window, win::INT_PTR answer) {
  std::lock_guard guard(state_->lock);
  auto found = state_->open.find(window);
  if (found == state_->open.end())
    return;
  state_->shown[found->second].answer = answer;
  state_->open.erase(found);
}

// Makes no entry in `open`, so the record's answer stays 0.
void Responder::NoteShown(win::HWND window, const std::string& name) {
  ShownWindow shown;
  shown.caption = TextOf(window);
  std::filesystem::path folder;
  {
    std::lock_guard guard(state_->lock);
    folder = state_->screenshots;
    if (!folder.empty())
      shown.screenshot = folder / FileNameFor(state_->shown.size() + 1, name);
    state_->shown.push_back(shown);
  }
  if (!folder.empty())
    SaveScreenshot(window, shown.screenshot);
}

void Responder::NoteBeep(win::UINT type) {
  std::lock_guard guard(state_->lock);
  state_->beeps.push_back(type);
}

// SendMessage returns after the click has been handled, so the dialog may already have ended when
// this answers true.
bool PressButton(win::HWND dialog, int id) {
  win::HWND button = win::GetDlgItem(dialog, id);
  if (!button || !win::IsWindowVisible(button) || !win::IsWindowEnabled(button))
    return false;
  win::SendMessage(button, win::BM_CLICK, 0, 0);
  return true;
}

bool SaveScreenshot(win::HWND window, const std::filesystem::path& file) {
  bool saved = false;
  // Qt widgets may be used on the GUI thread alone. `saved` is captured by reference, so this
  // relies on the call waiting for the lambda.
  RunOnGuiThread([&] {
    WindowState* state = FindWindowState(window);
    if (!state || !state->widget)
      return;
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    saved = state->widget->grab().save(QString::fromStdString(file.string()), "PNG");
  });
  return saved;
}

}  // namespace ui
