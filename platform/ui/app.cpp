/*
 * Keeps the application's name, help file and main window in one record behind a lock, with a
 * separate main window for each thread that sets one. The ui setters fill it, and the Afx
 * functions read it from whichever thread calls them.
 */
#include "platform/ui/app.h"

#include <mutex>

#include "platform/ui/gui.h"
#include "platform/ui/modal_loop.h"
#include "platform/ui/wnd.h"

namespace ui {
namespace {

struct Application {
  std::mutex lock;
  std::string name;
  std::string help_file;
  mfc::CWnd* main_window = nullptr;
};

// Never deleted, so it can still be used while static objects are being destroyed at exit.
Application& App() {
  static auto* app = new Application;
  return *app;
}

thread_local mfc::CWnd* thread_main_window = nullptr;

}  // namespace

void SetAppName(std::string name) {
  std::lock_guard guard(App().lock);
  App().name = std::move(name);
}

void SetHelpFilePath(std::string path) {
  std::lock_guard guard(App().lock);
  App().help_file = std::move(path);
}

void SetMainWindow(mfc::CWnd* window) {
  std::lock_guard guard(App().lock);
  App().main_window = window;
}

void SetThreadMainWindow(mfc::CWnd* window) {
  thread_main_window = window;
}

}  // namespace ui

namespace mfc {

CWnd* AfxGetMainWnd() {
  if (ui::thread_main_window)
    return ui::thread_main_window;
  std::lock_guard guard(ui::App().lock);
  return ui::App().main_window;
}

// Points into the stored name, so it is good only until the next SetAppName.
const char* AfxGetAppName() {
  std::lock_guard guard(ui::App().lock);
  return ui::App().name.c_str();
}

std::string AfxGetHelpFilePath() {
  std::lock_guard guard(ui::App().lock);
  return ui::App().help_file;
}

int AfxMessageBox(const char* text, win::UINT type, win::UINT) {
  // Looked up before the switch to the GUI thread, where the thread's own main window would be a
  // different one.
  CWnd* main = AfxGetMainWnd();
  win::HWND main_window = main ? main->m_hWnd : nullptr;
  std::string caption = AfxGetAppName();
  int answer = 0;
  // The lambda writes `answer` by reference, so this relies on RunOnGuiThread returning only after
  // it has run.
  ui::RunOnGuiThread([&] {
    win::HWND owner = ui::CurrentModalWindow();
    answer = win::MessageBox(owner ? owner : main_window, text, caption.c_str(), type);
  });
  return answer;
}

}  // namespace mfc
