#include "platform/win/handle_table.h"

#include <mutex>
#include <unordered_map>

#include "platform/win/error.h"

namespace win {
namespace {

class HandleTable {
 public:
  HANDLE Insert(std::shared_ptr<KernelObject> object) {
    std::lock_guard lock(mutex_);
    next_ += 4;
    auto handle = reinterpret_cast<HANDLE>(next_);
    objects_.emplace(handle, std::move(object));
    return handle;
  }

  std::shared_ptr<KernelObject> Lookup(HANDLE handle) {
    std::lock_guard lock(mutex_);
    auto it = objects_.find(handle);
    return it == objects_.end() ? nullptr : it->second;
  }

  std::shared_ptr<KernelObject> Remove(HANDLE handle) {
    std::lock_guard lock(mutex_);
    auto it = objects_.find(handle);
    if (it == objects_.end())
      return nullptr;
    auto object = std::move(it->second);
    objects_.erase(it);
    return object;
  }

 private:
  std::mutex mutex_;
  ULONG_PTR next_ = 0x100;
  std::unordered_map<HANDLE, std::shared_ptr<KernelObject>> objects_;
};

HandleTable& Table() {
  static auto* table = new HandleTable;  // outlives every static that closes handles at exit
  return *table;
}

}  // namespace

KernelObject::~KernelObject() = default;

HANDLE InsertHandle(std::shared_ptr<KernelObject> object) {
  return Table().Insert(std::move(object));
}

std::shared_ptr<KernelObject> LookupHandle(HANDLE handle) {
  auto object = Table().Lookup(handle);
  if (!object)
    SetLastError(ERROR_INVALID_HANDLE);
  return object;
}

void SetLastErrorInvalidHandle() {
  SetLastError(ERROR_INVALID_HANDLE);
}

BOOL CloseHandle(HANDLE handle) {
  // The object is released outside the table's lock: its destructor may close other handles.
  auto object = Table().Remove(handle);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

BOOL DuplicateHandle(HANDLE, HANDLE source, HANDLE, HANDLE* target, DWORD, BOOL, DWORD options) {
  auto object = LookupHandle(source);
  if (!object || !target) {
    SetLastError(object ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *target = InsertHandle(object);
  if (options & DUPLICATE_CLOSE_SOURCE)
    CloseHandle(source);
  return TRUE;
}

}  // namespace win
