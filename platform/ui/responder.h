// The process-wide responder: answers message boxes and dialogs when no person can, as tests
// script it, and records every box and dialog shown (text, buttons, icon, answer) and every
// beep. Without a rule, an unattended process answers a message box with its default button
// and a dialog with IDCANCEL; with a person at the screen, only rules answer.
// A program started by a test takes its rules from the file VRNL_RESPONDER_SCRIPT names, one a
// line in order ("box ANSWER TEXT-PART", "dialog BUTTON-ID CAPTION-PART", or "leave CAPTION-PART"
// for a dialog left to what drives the program from outside), and saves its screenshots into the
// folder VRNL_SCREENSHOTS names.
#ifndef PLATFORM_UI_RESPONDER_H_
#define PLATFORM_UI_RESPONDER_H_

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/types.h"

namespace ui {

struct ShownWindow {
  bool message_box = false;  // a message box, else a dialog
  std::string caption;
  std::string text;                  // the box's message; a dialog's static texts, one a line
  std::vector<std::string> buttons;  // the texts of the visible push buttons, in order
  win::UINT icon = 0;                // a box's MB_ICON* bits
  win::INT_PTR answer = 0;           // the id it ended with
  std::filesystem::path screenshot;  // empty when none was saved
};

class Responder {
 public:
  static Responder& Instance();

  // Each rule is used once, by the first window it fits, in the order the rules were given.
  void AnswerNextBox(std::string text_part, int answer);
  // As above, running `before` first, while the box is on the screen (as a person would act on
  // what it says before answering it).
  void AnswerNextBox(std::string text_part, int answer, std::function<void()> before);
  // `action` runs on the dialog once it is shown (it may set controls and press a button with
  // PressButton); an empty action leaves the dialog to the code that runs it.
  void OnNextDialog(std::string caption_part, std::function<void(win::HWND)> action);
  // Saves a PNG of every box and dialog shown into `folder` (none when empty).
  void SetScreenshotFolder(std::filesystem::path folder);

  std::vector<ShownWindow> Shown() const;
  std::vector<win::UINT> Beeps() const;
  // Forgets the rules and the records.
  void Reset();

  // Called by the layer's modal loops: the window is now on the screen; answers it when a rule
  // or the unattended defaults say so.
  void Consider(win::HWND window);
  void NoteAnswer(win::HWND window, win::INT_PTR answer);
  // A window that shows without waiting for an answer (a splash window): recorded, and its
  // screenshot saved under `name`.
  void NoteShown(win::HWND window, const std::string& name);
  void NoteBeep(win::UINT type);

 private:
  Responder();
  void ReadEnvironment();
  ~Responder();
  struct State;
  std::unique_ptr<State> state_;
};

// Saves a PNG of the window as it shows now (with its children) into `file`, making the folder;
// false when there is no such window or the file cannot be written.
bool SaveScreenshot(win::HWND window, const std::filesystem::path& file);

// Presses a button of a dialog as a person would; false (nothing done) when the dialog has no
// such button or it is disabled or hidden.
bool PressButton(win::HWND dialog, int id);

}  // namespace ui

#endif  // PLATFORM_UI_RESPONDER_H_
