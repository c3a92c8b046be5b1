// The namespace of named kernel objects, top-level windows and processes shared by every process
// of one machine root: a file under the machine root mapped into each process, changed under a
// file lock. A process identifies itself by its host process id and start time, so entries left
// by processes that have ended are recognised and dropped. Without a machine root the namespace
// is private to this process. Internal to the platform layer.
#ifndef PLATFORM_WIN_OBJECT_NAMESPACE_H_
#define PLATFORM_WIN_OBJECT_NAMESPACE_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/machine/process_key.h"
#include "platform/win/types.h"

namespace win {

using machine::CurrentProcessKey;
using machine::IsProcessAlive;
using machine::LookupProcessKey;
using machine::ProcessKey;
// True while thread `thread_id` of the calling process runs.
bool IsOwnThreadAlive(DWORD thread_id);

inline constexpr std::size_t kNameCapacity = 264;
inline constexpr std::size_t kMaxHolders = 16;
inline constexpr std::size_t kMaxObjects = 256;

enum class NamedKind : std::uint32_t { kFree = 0, kEvent, kMutex, kSemaphore };

struct SharedHolder {
  ProcessKey process;
  std::uint32_t handles = 0;
};

struct SharedObject {
  NamedKind kind = NamedKind::kFree;
  std::uint64_t serial = 0;
  char name[kNameCapacity] = {};
  SharedHolder holders[kMaxHolders];
  // Events.
  std::uint32_t manual_reset = 0;
  std::uint32_t signaled = 0;
  // Mutexes.
  ProcessKey owner;
  std::uint32_t owner_thread = 0;
  std::uint32_t recursion = 0;
  // Semaphores.
  std::int32_t count = 0;
  std::int32_t maximum = 0;
};

inline constexpr std::size_t kMaxProcesses = 256;
inline constexpr std::size_t kMaxWindows = 512;
inline constexpr std::size_t kMaxSends = 64;
inline constexpr std::size_t kTextCapacity = 264;

struct SharedProcess {
  ProcessKey process;  // pid 0: free
  std::int32_t parent = 0;
  std::uint32_t exited = 0;
  std::uint32_t exit_code = 0;
  std::uint32_t threads = 1;
  char image[kTextCapacity] = {};  // the Windows path of its program
};

struct SharedWindow {
  std::uint64_t hwnd = 0;  // 0: free
  ProcessKey process;
  std::uint32_t thread = 0;
  std::uint32_t message_only = 0;
  char class_name[kTextCapacity] = {};
  char title[kTextCapacity] = {};
};

enum class SendState : std::uint32_t { kFree = 0, kPending, kTaken, kDone };

// A message sent to a window of another process and its answer.
struct SharedSend {
  SendState state = SendState::kFree;
  std::uint32_t posted = 0;  // no answer awaited
  ProcessKey sender;
  ProcessKey target;
  std::uint64_t hwnd = 0;
  std::uint32_t message = 0;
  std::uint64_t wparam = 0;
  std::int64_t lparam = 0;
  std::int64_t result = 0;
};

struct SharedSegment {
  std::uint32_t magic;
  std::uint32_t version;
  std::uint32_t generation;  // bumped (and waited on) at every change
  std::uint32_t next_window;
  std::uint64_t next_serial;
  SharedObject objects[kMaxObjects];
  SharedProcess processes[kMaxProcesses];
  SharedWindow windows[kMaxWindows];
  SharedSend sends[kMaxSends];
  std::uint64_t foreground;  // the top-level window the user works with; 0 for none
};

// One machine root's namespace as this process maps it (kept for the process's life).
struct MachineNamespace;

// The namespace of the current machine root (with the sync lock held).
MachineNamespace* CurrentMachineNamespace();

// Holds a namespace's file lock: that of `ns`, or of the current machine root. Taken with the
// sync lock held, never the other way round; the sync lock also keeps two threads of this process
// from taking it at once. A thread may nest it.
class ObjectNamespaceLock {
 public:
  explicit ObjectNamespaceLock(MachineNamespace* ns = nullptr);
  ~ObjectNamespaceLock();
  ObjectNamespaceLock(const ObjectNamespaceLock&) = delete;
  ObjectNamespaceLock& operator=(const ObjectNamespaceLock&) = delete;

  SharedSegment& segment() const { return *segment_; }

 private:
  SharedSegment* segment_;
  int fd_;
  bool owner_;  // this hold took the file lock (it is not nested in another of the same file)
};

// Wakes the waiters of every process on the machine after a change (call with the lock held).
void PublishNamespaceChange(SharedSegment& segment);

// How often a waiter looks again at objects whose owner may have died without telling anyone.
inline constexpr DWORD kSharedPollMs = 50;

// Drops holders and owners that are processes no longer running (with the lock held).
void PruneObject(SharedObject& object);

// Copies `text` into a fixed field, cut to fit, zero-terminated.
void CopyText(char* field, std::size_t capacity, std::string_view text);

// Called (on the thread that watches `ns`) whenever the namespace changed; the window layer
// serves messages sent to this process's windows from here. Set once.
using NamespaceListener = void (*)(MachineNamespace* ns);
void SetNamespaceListener(NamespaceListener listener);

}  // namespace win

#endif  // PLATFORM_WIN_OBJECT_NAMESPACE_H_
