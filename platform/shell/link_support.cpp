/*
 * Carries texts, ID lists and whole files between standard containers and the caller buffers, task
 * memory and file handles that COM methods work with. Outcomes come back as an HRESULT, an empty
 * optional, or null when task memory runs out. AnsiFileName and TaskMemoryWideText do the text
 * conversion for ChooseSaveFile and CurrentFileText. The two file functions each open, transfer in
 * a single call and close, so no handle or other state outlives a call.
 */
#include "platform/shell/link_support.h"

#include <cstring>
#include <string_view>

#include "platform/com/marshal.h"
#include "platform/com/runtime.h"
#include "platform/shell/shell_link.h"
#include "platform/win/codepage.h"
#include "platform/win/error.h"
#include "platform/win/files.h"
#include "platform/win/handle_table.h"

namespace win {
namespace {

// The file access and sharing a storage mode asks for. The file is read whatever the mode; a
// mode without sharing flags shares both reading and writing.
void FileAccessOf(DWORD mode, DWORD* access, DWORD* share) {
  *access = (mode & (STGM_WRITE | STGM_READWRITE)) ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
  // The sharing bits hold one number rather than separate flags: STGM_SHARE_DENY_READ (0x30)
  // contains the bits of both 0x10 and 0x20, so the whole field has to be compared.
  switch (mode & 0x70) {
    case STGM_SHARE_EXCLUSIVE:
      *share = 0;
      break;
    case STGM_SHARE_DENY_WRITE:
      *share = FILE_SHARE_READ;
      break;
    case STGM_SHARE_DENY_READ:
      *share = FILE_SHARE_WRITE;
      break;
    default:
      *share = FILE_SHARE_READ | FILE_SHARE_WRITE;
      break;
  }
}

HRESULT LastErrorResult() {
  // HRESULT_FROM_WIN32(0) is S_OK, so a zero last error is replaced to keep a failure from looking
  // like success.
  DWORD error = GetLastError();
  return HRESULT_FROM_WIN32(error ? error : ERROR_GEN_FAILURE);
}

}  // namespace

HRESULT CopyText(const std::string& text, char* buffer, int size) {
  if (!buffer || size <= 0)
    return E_INVALIDARG;
  // One place is kept for the terminator: "abcdef" with size 4 becomes "abc" plus the null, and
  // still returns S_OK.
  std::size_t count = std::min(text.size(), static_cast<std::size_t>(size - 1));
  std::memcpy(buffer, text.data(), count);
  buffer[count] = '\0';
  return S_OK;
}

std::optional<std::string> AnsiFileName(LPCOLESTR name) {
  if (!name)
    return std::nullopt;
  return WideToAnsi(std::u16string_view(name));
}

LPOLESTR TaskMemoryWideText(const std::string& text) {
  std::u16string wide = AnsiToWide(text);
  auto* memory = static_cast<LPOLESTR>(CoTaskMemAlloc((wide.size() + 1) * sizeof(OLECHAR)));
  if (memory) {
    std::memcpy(memory, wide.data(), wide.size() * sizeof(OLECHAR));
    memory[wide.size()] = u'\0';
  }
  return memory;
}

HRESULT ChooseSaveFile(LPCOLESTR file_name, const std::string& current, std::string* name) {
  *name = current;
  // A given but empty name also replaces `current`, so it ends in E_INVALIDARG.
  if (file_name) {
    auto given = AnsiFileName(file_name);
    if (!given)
      return E_INVALIDARG;
    *name = *given;
  }
  return name->empty() ? E_INVALIDARG : S_OK;
}

HRESULT CurrentFileText(const std::string& current, LPOLESTR* file_name) {
  if (!file_name)
    return E_POINTER;
  *file_name = TaskMemoryWideText(current);
  if (!*file_name)
    return E_OUTOFMEMORY;
  // Without a file the caller still receives an empty text in task memory to free.
  return current.empty() ? S_FALSE : S_OK;
}

HRESULT ReadWholeFile(const std::string& path, DWORD mode, std::vector<std::uint8_t>& bytes) {
  DWORD access = 0;
  DWORD share = 0;
  FileAccessOf(mode, &access, &share);
  HANDLE file = CreateFile(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return LastErrorResult();
  DWORD high = 0;
  // A failed size query returns 0xFFFFFFFF, which the size limit below rejects as well.
  DWORD size = GetFileSize(file, &high);
  HRESULT result = S_OK;
  // Shortcut files are small; anything of 16 MB or more is no shortcut.
  if (high != 0 || size >= (16u << 20)) {
    result = E_FAIL;
  } else {
    bytes.resize(size);
    DWORD read = 0;
    if (!ReadFile(file, bytes.data(), size, &read, nullptr))
      result = LastErrorResult();
    else
      bytes.resize(read);
  }
  // The last error was already turned into `result`, so closing cannot overwrite it.
  CloseHandle(file);
  return result;
}

HRESULT WriteWholeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  HANDLE file = CreateFile(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return LastErrorResult();
  DWORD written = 0;
  HRESULT result = S_OK;
  // A short write counts as a failure even when the call itself succeeds.
  if (!WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
      written != bytes.size())
    result = LastErrorResult();
  CloseHandle(file);
  return result;
}

std::optional<std::vector<std::vector<std::uint8_t>>> ReadIDList(const ITEMIDLIST* id_list) {
  std::vector<std::vector<std::uint8_t>> items;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(id_list);
  for (;;) {
    // The little-endian size includes its own two bytes: 05 00 announces three bytes of content.
    // Only a zero size ends the walk, so the list must have one.
    const auto size = static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
    if (size == 0)
      return items;
    // A size of 1 would put the end of the item before its start.
    if (size < 2)
      return std::nullopt;
    items.emplace_back(bytes + 2, bytes + size);
    bytes += size;
  }
}

ITEMIDLIST* TaskMemoryIDList(const std::vector<std::vector<std::uint8_t>>& items) {
  std::vector<std::uint8_t> bytes;
  for (const auto& item : items) {
    bytes.push_back(static_cast<std::uint8_t>((item.size() + 2) & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>((item.size() + 2) >> 8));
    bytes.insert(bytes.end(), item.begin(), item.end());
  }
  // The closing zero size; an empty `items` therefore still yields a valid two-byte list.
  bytes.resize(bytes.size() + 2, 0);
  void* memory = CoTaskMemAlloc(bytes.size());
  if (memory)
    std::memcpy(memory, bytes.data(), bytes.size());
  return static_cast<ITEMIDLIST*>(memory);
}

}  // namespace win
