// Renames and deletions put off until the next boot, kept as Windows keeps them: pairs of texts
// in Session Manager's PendingFileRenameOperations (REG_MULTI_SZ), "\??\" before each path, an
// empty target for a deletion and "!" before a target that may be replaced. Windows 95, 98 and
// Millennium keep them in the section [Rename] of wininit.ini instead: "target=source" lines, the
// target "NUL" for a deletion.
#include <cstring>
#include <string>
#include <vector>

#include "platform/win/error.h"
#include "platform/win/file_name.h"
#include "platform/win/files.h"
#include "platform/win/path_resolver.h"
#include "platform/win/profile.h"
#include "platform/win/registry.h"
#include "platform/win/registry_values.h"
#include "platform/win/system_info.h"

namespace win {
namespace {

constexpr char kSessionManager[] = "SYSTEM\\CurrentControlSet\\Control\\Session Manager";
constexpr char kPendingValue[] = "PendingFileRenameOperations";
constexpr char kObjectPrefix[] = "\\??\\";

std::vector<std::string> ReadPending() {
  std::vector<std::string> texts;
  auto data = ReadRegistryValue(HKEY_LOCAL_MACHINE, kSessionManager, kPendingValue);
  if (!data || data->type != REG_MULTI_SZ)
    return texts;
  std::string all(data->bytes.begin(), data->bytes.end());
  // Pairs may hold empty texts, so the list ends only where the data does.
  while (!all.empty() && all.back() == '\0')
    all.pop_back();
  std::size_t start = 0;
  while (start <= all.size() && !all.empty()) {
    std::size_t end = all.find('\0', start);
    if (end == std::string::npos)
      end = all.size();
    texts.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  if (texts.size() % 2)
    texts.emplace_back();
  return texts;
}

LONG WritePending(const std::vector<std::string>& texts) {
  HKEY key = nullptr;
  LONG result = RegCreateKeyEx(HKEY_LOCAL_MACHINE, kSessionManager, 0, nullptr, 0, KEY_ALL_ACCESS,
                               nullptr, &key, nullptr);
  if (result != ERROR_SUCCESS)
    return result;
  if (texts.empty()) {
    RegDeleteValue(key, kPendingValue);
  } else {
    std::string data;
    for (const auto& text : texts) {
      data += text;
      data += '\0';
    }
    data += '\0';
    result =
        RegSetValueEx(key, kPendingValue, 0, REG_MULTI_SZ,
                      reinterpret_cast<const BYTE*>(data.data()), static_cast<DWORD>(data.size()));
  }
  RegCloseKey(key);
  return result;
}

std::string WithoutPrefix(std::string text) {
  if (text.starts_with(kObjectPrefix))
    text.erase(0, sizeof kObjectPrefix - 1);
  return text;
}

// Carries out the [Rename] lines of wininit.ini, then keeps the file as wininit.bak, as the boot
// of Windows 95, 98 and Millennium does.
DWORD RunWininitRenames() {
  char folder[MAX_PATH] = {};
  if (GetWindowsDirectory(folder, sizeof folder) == 0)
    return 0;
  const std::string ini = std::string(folder) + "\\wininit.ini";
  if (GetFileAttributes(ini.c_str()) == INVALID_FILE_ATTRIBUTES)
    return 0;
  std::vector<char> targets(65536);
  GetPrivateProfileString("Rename", nullptr, "", targets.data(), static_cast<DWORD>(targets.size()),
                          ini.c_str());
  DWORD done = 0;
  for (const char* target = targets.data(); *target; target += std::strlen(target) + 1) {
    char source[MAX_PATH] = {};
    GetPrivateProfileString("Rename", target, "", source, sizeof source, ini.c_str());
    const bool ok =
        NamesEqual(target, "NUL")
            ? DeleteFile(source)
            : MoveFileEx(source, target, MOVEFILE_COPY_ALLOWED | MOVEFILE_REPLACE_EXISTING);
    done += ok ? 1 : 0;
  }
  MoveFileEx(ini.c_str(), (std::string(folder) + "\\wininit.bak").c_str(),
             MOVEFILE_REPLACE_EXISTING);
  return done;
}

}  // namespace

BOOL RecordPendingRename(const char* existing, const char* new_name, DWORD flags) {
  auto source = ParseWindowsPath(existing);
  if (!source)
    return FALSE;
  std::string target;
  if (new_name) {
    auto parsed = ParseWindowsPath(new_name);
    if (!parsed)
      return FALSE;
    if (flags & MOVEFILE_REPLACE_EXISTING)
      target.push_back('!');
    target.append(kObjectPrefix);
    target.append(parsed->Text());
  }
  std::vector<std::string> texts = ReadPending();
  std::string source_text(kObjectPrefix);
  source_text.append(source->Text());
  texts.push_back(std::move(source_text));
  texts.push_back(target);
  LONG result = WritePending(texts);
  if (result != ERROR_SUCCESS) {
    SetLastError(static_cast<DWORD>(result));
    return FALSE;
  }
  return TRUE;
}

DWORD RunPendingFileRenames() {
  std::vector<std::string> texts = ReadPending();
  DWORD done = 0;
  for (std::size_t i = 0; i + 1 < texts.size(); i += 2) {
    std::string source = WithoutPrefix(texts[i]);
    std::string target = texts[i + 1];
    bool ok;
    if (target.empty()) {
      ok = DeleteFile(source.c_str()) || RemoveDirectory(source.c_str());
    } else {
      bool replace = target.starts_with('!');
      target = WithoutPrefix(replace ? target.substr(1) : target);
      ok = MoveFileEx(source.c_str(), target.c_str(),
                      MOVEFILE_COPY_ALLOWED | (replace ? MOVEFILE_REPLACE_EXISTING : 0));
    }
    done += ok ? 1 : 0;
  }
  WritePending({});
  return done + RunWininitRenames();
}

}  // namespace win
