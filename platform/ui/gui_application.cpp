/*
 * Sets up one GUI thread for the process, joins its platform message queue to Qt's event loop and
 * lets other threads run work on it. EnsureGui picks the thread, and AdoptCurrentThread gives it a
 * MessagePump and a message-only window. Arriving messages make the pump post itself a Qt event,
 * whose handling drains the queue. RunOnGuiThread sends its work to the window, where InvokeProc
 * runs it and hands any exception back. The shared GuiState is guarded by its lock, and a nonzero
 * `thread` marks a finished setup.
 */
#include <sys/syscall.h>
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <utility>

#include "platform/ui/fonts.h"
#include "platform/ui/gui.h"
#include "platform/ui/gui_internal.h"
#include "platform/win/codepage.h"
#include "platform/win/handle_table.h"
#include "platform/win/message.h"
#include "platform/win/thread.h"
#include "platform/win/waitable.h"
#include "platform/win/window.h"

namespace ui {
namespace {

constexpr auto kDrainEvent = static_cast<QEvent::Type>(QEvent::User + 86);
constexpr win::UINT kRunWork = win::WM_USER + 1;
constexpr char kInvokeClass[] = "VrnlGuiInvoke";

// Offers keys pressed with Alt to MFC's pre-translation before Qt looks for a shortcut.
class GuiApplication : public QApplication {
 public:
  using QApplication::QApplication;

  bool notify(QObject* receiver, QEvent* event) override {
    if (event->type() == QEvent::ShortcutOverride) {
      // A key with Alt is asked of Qt's shortcuts first; the accelerators come before them.
      // What they took is kept from the shortcuts and from the key press that follows.
      const auto* key = static_cast<QKeyEvent*>(event);
      if (PreTranslateAltKey(receiver, *key)) {
        taken_key_ = key->key();
        event->accept();
        return true;
      }
    }
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      // The exchange clears the remembered key even when this press is a different one, so a taken
      // key can swallow no more than the next press.
      if (taken_key_ && std::exchange(taken_key_, 0) == key)
        return true;
      if (PreTranslateAltKey(receiver, *static_cast<QKeyEvent*>(event)))
        return true;
    }
    return QApplication::notify(receiver, event);
  }

 private:
  int taken_key_ = 0;
};

// Drains the GUI thread's platform queue from Qt's event loop: woken by the queue's arrival hook
// and by a timer for the queue's next timer. WM_QUIT stays in the queue for the program's loop.
class MessagePump : public QObject {
 public:
  MessagePump() {
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { Drain(); });
  }

  void Announce() {
    // Many arrivals share one posted event: until the pump handles it, further calls find the flag
    // set and post nothing.
    if (!pending_.exchange(true))
      QCoreApplication::postEvent(this, new QEvent(kDrainEvent));
  }

  bool event(QEvent* event) override {
    if (event->type() != kDrainEvent)
      return QObject::event(event);
    // Cleared before draining, so a message that arrives during the drain posts a new event.
    // Clearing it afterwards could lose a message that came after the last peek.
    pending_ = false;
    Drain();
    return true;
  }

  void Drain() {
    win::MSG msg;
    // The two ranges leave out exactly WM_QUIT. The second is tried only when the first finds
    // nothing.
    while (win::PeekMessage(&msg, nullptr, 0, win::WM_QUIT - 1, win::PM_REMOVE) ||
           win::PeekMessage(&msg, nullptr, win::WM_QUIT + 1, 0xFFFFFFFF, win::PM_REMOVE)) {
      win::TranslateMessage(&msg);
      win::DispatchMessage(&msg);
    }
    win::DWORD delay = win::NextTimerDelay();
    if (delay == win::INFINITE)
      timer_.stop();
    else
      timer_.start(static_cast<int>(delay));
  }

 private:
  std::atomic<bool> pending_{false};
  QTimer timer_;
};

// Lives on the stack of RunOnGuiThread, which stays blocked in SendMessage while the GUI thread
// uses it.
struct Work {
  const std::function<void()>* work;
  std::exception_ptr failure;
};

win::LRESULT InvokeProc(win::HWND hwnd, win::UINT message, win::WPARAM wparam, win::LPARAM lparam) {
  if (message != kRunWork)
    return win::DefWindowProc(hwnd, message, wparam, lparam);
  auto* work = reinterpret_cast<Work*>(lparam);
  // An exception must not unwind through the message dispatch, so it is stored here and rethrown
  // on the calling thread.
  try {
    (*work->work)();
  } catch (...) {
    work->failure = std::current_exception();
  }
  return 0;
}

struct GuiState {
  std::mutex lock;
  std::condition_variable ready;
  bool started = false;
  win::DWORD thread = 0;
  MessagePump* pump = nullptr;
  win::HWND invoke = nullptr;
  // The GUI thread the layer started, until EndGui.
  win::HANDLE own_thread = nullptr;
};

GuiState& State() {
  static auto* state = new GuiState;
  return *state;
}

// Sets up the calling thread as the GUI thread (a QApplication exists).
void AdoptCurrentThread(GuiState& state) {
  // Callers hold state.lock, so other threads see the thread id only once everything below is
  // done. The mutex is not recursive: nothing run from here may call EnsureGui or IsGuiThread.
  state.thread = win::GetCurrentThreadId();
  state.pump = new MessagePump;
  // Widgets without a font of their own draw in the stock font.
  QApplication::setFont(QtFontOf(StockLogFont()));
  win::WNDCLASSEX window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = InvokeProc;
  window_class.lpszClassName = kInvokeClass;
  win::RegisterClassEx(&window_class);
  state.invoke = win::CreateWindowEx(0, kInvokeClass, "", 0, 0, 0, 0, 0, win::HWND_MESSAGE, nullptr,
                                     nullptr, nullptr);
  // The filter installed last sees a key first: the keyboard hooks before the pre-translation.
  InstallInputFilter();
  InstallKeyboardHookFilter();
  MessagePump* pump = state.pump;
  win::SetMessageArrivalHook(state.thread, [pump] { pump->Announce(); });
  // Messages queued before the hook was set announced nothing, so one drain is requested by hand.
  pump->Announce();
}

QApplication* MakeApplication() {
  // Has to come before the QApplication is constructed, since that is when Qt chooses its platform
  // plugin.
  if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // QApplication keeps references to argc and argv, so they must outlive it and are static.
  static int argc = 1;
  static char name[] = "vrnl";
  static char* argv[] = {name, nullptr};
  return new GuiApplication(argc, argv);
}

win::DWORD GuiThreadMain(void*) {
  MakeApplication();
  GuiState& state = State();
  {
    std::lock_guard guard(state.lock);
    AdoptCurrentThread(state);
  }
  state.ready.notify_all();
  QApplication::exec();
  return 0;
}

bool IsMainThread() {
  // On Linux the main thread's id equals the process id.
  return static_cast<pid_t>(syscall(SYS_gettid)) == getpid();
}

}  // namespace

win::DWORD EnsureGui() {
  GuiState& state = State();
  std::unique_lock guard(state.lock);
  if (state.started) {
    state.ready.wait(guard, [&] { return state.thread != 0; });
    return state.thread;
  }
  state.started = true;
  auto* app = QCoreApplication::instance();
  if (app && app->thread() != QThread::currentThread()) {
    // The lambda takes the lock on the application's thread while this one blocks until it has
    // run; keeping the lock here would deadlock. That thread must be running its event loop.
    guard.unlock();
    QMetaObject::invokeMethod(
        app,
        [&state] {
          std::lock_guard inner(state.lock);
          AdoptCurrentThread(state);
        },
        Qt::BlockingQueuedConnection);
    guard.lock();
  } else if (app || IsMainThread()) {
    if (!app)
      MakeApplication();
    AdoptCurrentThread(state);
  } else {
    guard.unlock();
    win::HANDLE thread = win::CreateThread(nullptr, 0, GuiThreadMain, nullptr, 0, nullptr);
    guard.lock();
    state.own_thread = thread;
  }
  state.ready.notify_all();
  // Returns at once when the setup ran above; after CreateThread it waits for GuiThreadMain to
  // finish its own.
  state.ready.wait(guard, [&] { return state.thread != 0; });
  return state.thread;
}

void EndGui() {
  GuiState& state = State();
  win::HANDLE thread = nullptr;
  {
    std::unique_lock guard(state.lock);
    state.ready.wait(guard, [&] { return !state.started || state.thread != 0; });
    thread = std::exchange(state.own_thread, nullptr);
  }
  if (!thread)
    return;
  // Queued so that exit runs inside the event loop: called before exec has started, it would have
  // no effect.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
  win::WaitForSingleObject(thread, win::INFINITE);
  win::CloseHandle(thread);
}

bool IsGuiThread() {
  GuiState& state = State();
  std::lock_guard guard(state.lock);
  return state.thread != 0 && state.thread == win::GetCurrentThreadId();
}

void RunOnGuiThread(const std::function<void()>& work) {
  EnsureGui();
  if (IsGuiThread()) {
    work();
    return;
  }
  Work call{&work, nullptr};
  win::SendMessage(State().invoke, kRunWork, 0, reinterpret_cast<win::LPARAM>(&call));
  if (call.failure)
    std::rethrow_exception(call.failure);
}

void ProcessPendingEvents() {
  EnsureGui();
  if (!IsGuiThread())
    return;
  State().pump->Drain();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void WaitAndProcessEvents() {
  // On the GUI thread a platform message ends the wait too, because the pump turns its arrival
  // into a posted Qt event.
  QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
}

bool IsUnattended() {
  // The platform name is known only once the application exists.
  EnsureGui();
  QString platform = QGuiApplication::platformName();
  return platform == "offscreen" || platform == "minimal";
}

QString FromAnsi(std::string_view text) {
  std::u16string wide = win::AnsiToWide(text);
  return QString::fromUtf16(wide.data(), static_cast<qsizetype>(wide.size()));
}

// A character the code page cannot hold becomes '?', as in the window texts Windows gives.
std::string ToAnsi(const QString& text) {
  // Each UTF-16 unit gives one byte, so a character outside the Basic Multilingual Plane yields
  // two.
  std::string ansi;
  for (QChar c : text)
    ansi.push_back(win::WideCharToAnsi(c.unicode()).value_or('?'));
  return ansi;
}

}  // namespace ui
