/*
 * Keeps accelerator tables in one process-wide map and matches key messages against them. Tables
 * are built from a resource or a caller's array, and both routes end in Keep, which registers the
 * table under its own address as the handle. A handle is looked up in the map before its table is
 * read, so an unregistered one is refused. TranslateAccelerator copies the entries out under the
 * lock, then matches and sends after releasing it.
 */
#include "platform/ui/accelerator.h"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/res/resource.h"
#include "platform/ui/input.h"
#include "platform/ui/user.h"
#include "platform/win/error.h"
#include "platform/win/window.h"

struct win::HACCEL__ {
  std::vector<win::ACCEL> entries;
};

namespace {

constexpr win::WORD kLastEntry = 0x80;
constexpr std::size_t kResourceEntrySize = 8;

struct Tables {
  std::mutex lock;
  std::map<win::HACCEL, std::unique_ptr<win::HACCEL__>> tables;
};

// Allocated once and not deleted, so no static destructor takes the map away from code still
// running at exit.
Tables& AllTables() {
  static auto* tables = new Tables;
  return *tables;
}

win::HACCEL Keep(std::vector<win::ACCEL> entries) {
  auto table = std::make_unique<win::HACCEL__>();
  table->entries = std::move(entries);
  // Read before the move below, which leaves `table` null.
  win::HACCEL handle = table.get();
  Tables& tables = AllTables();
  std::lock_guard guard(tables.lock);
  tables.tables.emplace(handle, std::move(table));
  return handle;
}

bool KeyDown(int virtual_key) {
  return win::GetKeyState(virtual_key) < 0;
}

bool Matches(const win::ACCEL& entry, const win::MSG& message) {
  if (!(entry.fVirt & win::FVIRTKEY) || entry.key != message.wParam)
    return false;
  // Modifiers must agree both ways: a Ctrl+S entry does not match Ctrl+Shift+S.
  const bool alt = message.message == win::WM_SYSKEYDOWN || KeyDown(win::VK_MENU);
  return alt == ((entry.fVirt & win::FALT) != 0) &&
         KeyDown(win::VK_SHIFT) == ((entry.fVirt & win::FSHIFT) != 0) &&
         KeyDown(win::VK_CONTROL) == ((entry.fVirt & win::FCONTROL) != 0);
}

}  // namespace

namespace win {

HACCEL LoadAccelerators(HINSTANCE instance, const char* name) {
  HRSRC resource = FindResource(instance, name, RT_ACCELERATOR);
  if (!resource)
    return nullptr;
  const auto* data =
      static_cast<const unsigned char*>(LockResource(LoadResource(instance, resource)));
  const DWORD size = SizeofResource(instance, resource);
  std::vector<ACCEL> entries;
  // A trailing partial entry is ignored: 20 bytes give entries at 0 and 8, and 16 + 8 exceeds 20.
  for (std::size_t at = 0; data && at + kResourceEntrySize <= size; at += kResourceEntrySize) {
    auto word = [&](std::size_t offset) {
      return static_cast<WORD>(data[at + offset] | (data[at + offset + 1] << 8));
    };
    const WORD flags = word(0);
    entries.push_back(ACCEL{static_cast<BYTE>(flags & ~kLastEntry), word(2), word(4)});
    if (flags & kLastEntry)
      return Keep(std::move(entries));
  }
  // Reached when no entry carries the end mark, even if some were read.
  SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
  return nullptr;
}

HACCEL CreateAcceleratorTable(const ACCEL* entries, int count) {
  if (!entries || count <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return Keep(std::vector<ACCEL>(entries, entries + count));
}

BOOL DestroyAcceleratorTable(HACCEL table) {
  Tables& tables = AllTables();
  std::lock_guard guard(tables.lock);
  return tables.tables.erase(table) ? TRUE : FALSE;
}

int TranslateAccelerator(HWND hwnd, HACCEL table, MSG* message) {
  if (!message || (message->message != WM_KEYDOWN && message->message != WM_SYSKEYDOWN))
    return 0;
  // A copy, because the WM_COMMAND handler may create or destroy tables, which takes the same
  // non-recursive lock.
  std::vector<ACCEL> entries;
  {
    Tables& tables = AllTables();
    std::lock_guard guard(tables.lock);
    auto found = tables.tables.find(table);
    if (found == tables.tables.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return 0;
    }
    entries = found->second->entries;
  }
  WORD command = 0;
  for (const ACCEL& entry : entries) {
    if (Matches(entry, *message)) {
      command = entry.cmd;
      break;
    }
  }
  // A matching entry whose command is 0 counts as no match.
  if (!command || !IsWindow(hwnd))
    return 0;
  SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(command, 1), 0);
  return 1;
}

}  // namespace win
