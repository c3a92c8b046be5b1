// The process's table of kernel-object handles. Every kind of kernel object (files, events,
// threads, processes, mappings ...) derives from KernelObject and is reached through a HANDLE;
// CloseHandle drops the table's reference, the object lives while anyone still holds it.
#ifndef PLATFORM_WIN_HANDLE_TABLE_H_
#define PLATFORM_WIN_HANDLE_TABLE_H_

#include <memory>

#include "platform/win/types.h"

namespace win {

class KernelObject {
 public:
  KernelObject() = default;
  KernelObject(const KernelObject&) = delete;
  KernelObject& operator=(const KernelObject&) = delete;
  virtual ~KernelObject();
};

// A new handle for `object`; never null and never INVALID_HANDLE_VALUE.
HANDLE InsertHandle(std::shared_ptr<KernelObject> object);

// The object behind `handle`, or null (and ERROR_INVALID_HANDLE set) when the handle is not open.
std::shared_ptr<KernelObject> LookupHandle(HANDLE handle);

void SetLastErrorInvalidHandle();

// The object behind `handle` when it is of kind T, else null with ERROR_INVALID_HANDLE set.
template <class T>
std::shared_ptr<T> LookupHandleAs(HANDLE handle) {
  auto object = std::dynamic_pointer_cast<T>(LookupHandle(handle));
  if (!object)
    SetLastErrorInvalidHandle();
  return object;
}

BOOL CloseHandle(HANDLE handle);

// DuplicateHandle within this process.
BOOL DuplicateHandle(HANDLE source_process,
                     HANDLE source,
                     HANDLE target_process,
                     HANDLE* target,
                     DWORD desired_access,
                     BOOL inherit,
                     DWORD options);
inline constexpr DWORD DUPLICATE_CLOSE_SOURCE = 0x1;
inline constexpr DWORD DUPLICATE_SAME_ACCESS = 0x2;

}  // namespace win

#endif  // PLATFORM_WIN_HANDLE_TABLE_H_
