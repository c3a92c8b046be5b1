// winmachine ls DIR WINDOWS-PATH: the entries of a folder of the machine, as "dir /X" lists
// them, with their attributes (R read-only, H hidden, S system, A archive).
#include <cstdio>
#include <ctime>
#include <string>

#include "platform/win/error.h"
#include "platform/win/files.h"
#include "platform/win/find_file.h"
#include "platform/win/handle_table.h"
#include "platform/win/path_resolver.h"
#include "tools/winmachine/commands.h"

namespace winmachine {
namespace {

std::string TimeText(const win::FILETIME& time) {
  auto ticks = (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  std::time_t seconds =
      ticks > 116444736000000000ULL ? (ticks - 116444736000000000ULL) / 10000000ULL : 0;
  std::tm parts{};
  gmtime_r(&seconds, &parts);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%d  %H:%M", &parts);
  return buffer;
}

std::string AttributeText(win::DWORD attributes) {
  std::string text = "----";
  if (attributes & win::FILE_ATTRIBUTE_READONLY)
    text[0] = 'R';
  if (attributes & win::FILE_ATTRIBUTE_HIDDEN)
    text[1] = 'H';
  if (attributes & win::FILE_ATTRIBUTE_SYSTEM)
    text[2] = 'S';
  if (attributes & win::FILE_ATTRIBUTE_ARCHIVE)
    text[3] = 'A';
  return text;
}

}  // namespace

int RunLs(const Arguments& args) {
  if (args.size() != 2)
    throw UsageError("usage: ls DIR WINDOWS-PATH");
  UseMachine(args[0]);
  std::string path = ToAnsi(args[1]);
  auto resolved = win::ResolvePath(path, win::kAllowWildcards);
  if (!resolved)
    throw UsageError("not a path on this machine: \"" + args[1] + "\" (error " +
                     std::to_string(win::GetLastError()) + ")");
  std::string folder = resolved->windows.Text();
  std::string pattern = folder;
  if (resolved->exists && resolved->is_directory) {
    pattern += pattern.back() == '\\' ? "*" : "\\*";
  } else {
    auto slash = folder.rfind('\\');
    folder = folder.substr(0, slash == 2 ? 3 : slash);
  }
  win::WIN32_FIND_DATA found{};
  win::HANDLE find = win::FindFirstFile(pattern.c_str(), &found);
  if (find == win::INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "File Not Found: %s\n", args[1].c_str());
    return 1;
  }
  std::printf(" Directory of %s\n\n", ToUtf8(folder).c_str());
  std::size_t files = 0, folders = 0;
  do {
    std::string name = found.cFileName;
    if (name == "." || name == "..")
      continue;
    bool is_folder = (found.dwFileAttributes & win::FILE_ATTRIBUTE_DIRECTORY) != 0;
    auto size = (static_cast<std::uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
    std::string size_text = is_folder ? "<DIR>         " : std::to_string(size);
    std::printf("%s    %14s %s %-12s %s\n", TimeText(found.ftLastWriteTime).c_str(),
                size_text.c_str(), AttributeText(found.dwFileAttributes).c_str(),
                found.cAlternateFileName, ToUtf8(name).c_str());
    ++(is_folder ? folders : files);
  } while (win::FindNextFile(find, &found));
  win::FindClose(find);
  std::printf("%15zu File(s)\n%15zu Dir(s)\n", files, folders);
  return 0;
}

}  // namespace winmachine
