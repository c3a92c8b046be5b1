#include "platform/win/object_namespace.h"

#include <fcntl.h>
#include <linux/futex.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/machine/machine_root.h"
#include "platform/win/process_table.h"
#include "platform/win/sync_lock.h"
#include "platform/win/waitable.h"

namespace win {

struct MachineNamespace {
  SharedSegment* segment = nullptr;
  int fd = -1;  // -1: private to this process
};

namespace {

using Namespace = MachineNamespace;

constexpr std::uint32_t kMagic = 0x4B4C5256;  // "VRLK"
constexpr std::uint32_t kVersion = 3;
constexpr long kWatchTimeoutNs = 500'000'000;

NamespaceListener namespace_listener = nullptr;
// Set when the process starts to exit: the watchers then leave the process's statics alone.
std::atomic<bool> exiting{false};

// Wakes this process's waiters and serves its messages after every change of the namespace
// (and every half second). The generation is read before looking, so a change made while this
// thread looks ends its next wait at once.
void Watch(Namespace* ns) {
  auto* word = reinterpret_cast<std::uint32_t*>(&ns->segment->generation);
  while (!exiting) {
    std::uint32_t seen = __atomic_load_n(word, __ATOMIC_SEQ_CST);
    // Taking the sync lock orders this wake-up after any waiter's look at the objects.
    { std::lock_guard lock(SyncMutex()); }
    NotifySharedChange();
    if (namespace_listener)
      namespace_listener(ns);
    timespec timeout{0, kWatchTimeoutNs};
    syscall(SYS_futex, word, FUTEX_WAIT, seen, &timeout, nullptr, 0);
  }
}

void Initialize(SharedSegment* segment) {
  if (segment->magic == kMagic && segment->version == kVersion)
    return;
  std::memset(static_cast<void*>(segment), 0, sizeof(SharedSegment));
  segment->magic = kMagic;
  segment->version = kVersion;
  segment->next_serial = 1;
}

Namespace* OpenPrivate() {
  auto* ns = new Namespace;
  void* memory = mmap(nullptr, sizeof(SharedSegment), PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED)
    throw std::bad_alloc();
  ns->segment = static_cast<SharedSegment*>(memory);
  Initialize(ns->segment);
  return ns;
}

Namespace* OpenShared(const std::filesystem::path& root) {
  std::error_code ec;
  auto dir = machine::StateFolder(root);
  std::filesystem::create_directories(dir, ec);
  int fd = open((dir / "objects").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0)
    return nullptr;
  flock(fd, LOCK_EX);
  struct stat info {};
  bool ok =
      fstat(fd, &info) == 0 && (static_cast<std::size_t>(info.st_size) >= sizeof(SharedSegment) ||
                                ftruncate(fd, sizeof(SharedSegment)) == 0);
  void* memory =
      ok ? mmap(nullptr, sizeof(SharedSegment), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)
         : MAP_FAILED;
  if (memory == MAP_FAILED) {
    flock(fd, LOCK_UN);
    close(fd);
    return nullptr;
  }
  auto* ns = new Namespace;
  ns->fd = fd;
  ns->segment = static_cast<SharedSegment*>(memory);
  Initialize(ns->segment);
  RecordOpeningProcess(*ns->segment);
  flock(fd, LOCK_UN);
  static const bool stop_at_exit = (std::atexit([] { exiting = true; }), true);
  (void)stop_at_exit;
  std::thread(Watch, ns).detach();
  return ns;
}

// The namespace of the current machine root; each root's stays mapped for the process's life
// (handles opened in it keep pointing into it).
Namespace& CurrentNamespace() {
  static auto* namespaces = new std::map<std::filesystem::path, Namespace*>;
  static Namespace* private_namespace = nullptr;
  std::filesystem::path root;
  try {
    root = machine::CurrentRoot();
  } catch (const machine::MachineError&) {
  }
  if (!root.empty()) {
    auto& ns = (*namespaces)[root];
    if (!ns)
      ns = OpenShared(root);
    if (ns)
      return *ns;
  }
  if (!private_namespace)
    private_namespace = OpenPrivate();
  return *private_namespace;
}

}  // namespace

// The namespace files this thread holds locked: a nested hold of the same namespace shares the
// outer one's file lock. Trivially destructible, so locks taken by other thread-local
// destructors at thread exit still find it intact.
namespace {

struct LockedFiles {
  bool Holds(int fd) const { return std::find(fds, fds + count, fd) != fds + count; }
  void Add(int fd) {
    if (count == std::size(fds))
      std::abort();  // more distinct namespaces held at once than a thread can reach
    fds[count++] = fd;
  }
  void Remove(int fd) {
    auto end = std::remove(fds, fds + count, fd);
    count = static_cast<std::size_t>(end - fds);
  }
  int fds[16];
  std::size_t count;
};
thread_local constinit LockedFiles locked_files{};

}  // namespace

MachineNamespace* CurrentMachineNamespace() {
  return &CurrentNamespace();
}

ObjectNamespaceLock::ObjectNamespaceLock(MachineNamespace* ns) {
  if (!ns)
    ns = &CurrentNamespace();
  segment_ = ns->segment;
  fd_ = ns->fd;
  owner_ = fd_ >= 0 && !locked_files.Holds(fd_);
  if (owner_) {
    flock(fd_, LOCK_EX);
    locked_files.Add(fd_);
  }
}

ObjectNamespaceLock::~ObjectNamespaceLock() {
  if (owner_) {
    locked_files.Remove(fd_);
    flock(fd_, LOCK_UN);
  }
}

void PublishNamespaceChange(SharedSegment& segment) {
  __atomic_add_fetch(&segment.generation, 1, __ATOMIC_SEQ_CST);
  syscall(SYS_futex, &segment.generation, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
  NotifySharedChange();
}

void SetNamespaceListener(NamespaceListener listener) {
  namespace_listener = listener;
}

bool IsOwnThreadAlive(DWORD thread_id) {
  std::error_code ec;
  return std::filesystem::exists("/proc/self/task/" + std::to_string(thread_id), ec);
}

void PruneObject(SharedObject& object) {
  if (object.kind == NamedKind::kFree)
    return;
  bool held = false;
  for (auto& holder : object.holders) {
    if (holder.handles > 0 && !IsProcessAlive(holder.process))
      holder = SharedHolder{};
    held = held || holder.handles > 0;
  }
  if (!held)
    object = SharedObject{};
}

void CopyText(char* field, std::size_t capacity, std::string_view text) {
  std::size_t length = std::min(text.size(), capacity - 1);
  std::memcpy(field, text.data(), length);
  std::memset(field + length, 0, capacity - length);
}

}  // namespace win
