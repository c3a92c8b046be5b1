// Events, mutexes and semaphores kept in the machine's object namespace. Internal: reached
// through the calls of sync.h.
#ifndef PLATFORM_WIN_NAMED_OBJECTS_H_
#define PLATFORM_WIN_NAMED_OBJECTS_H_

#include <memory>
#include <optional>
#include <string>

#include "platform/win/types.h"

namespace win {

class EventObject;
class MutexObject;
class SemaphoreObject;

// The name as the namespace keeps it ("Global\" and "Local\" name the one session namespace), or
// nothing with the last error set when it is too long.
std::optional<std::string> NamespaceName(const char* name);

// Create* open the object when the name exists (setting ERROR_ALREADY_EXISTS, as the caller
// reports) and otherwise make it; Open* fail with ERROR_FILE_NOT_FOUND. A name held by an object
// of another kind fails with ERROR_INVALID_HANDLE. Called with the sync lock held.
std::shared_ptr<EventObject> CreateNamedEvent(const std::string& name,
                                              bool manual_reset,
                                              bool initial_state,
                                              bool* existed);
std::shared_ptr<MutexObject> CreateNamedMutex(const std::string& name,
                                              bool initial_owner,
                                              bool* existed);
std::shared_ptr<SemaphoreObject> CreateNamedSemaphore(const std::string& name,
                                                      LONG initial_count,
                                                      LONG maximum_count,
                                                      bool* existed);
std::shared_ptr<EventObject> OpenNamedEvent(const std::string& name);
std::shared_ptr<MutexObject> OpenNamedMutex(const std::string& name);
std::shared_ptr<SemaphoreObject> OpenNamedSemaphore(const std::string& name);

}  // namespace win

#endif  // PLATFORM_WIN_NAMED_OBJECTS_H_
