// File functions: copying beside an existing file instead of over it, deleting, and folder
// chains.
#include <string>

#include "extensions/common/result_channel.h"
#include "extensions/common/script_export.h"
#include "extensions/scriptext/argument_list.h"
#include "extensions/scriptext/open_file.h"
#include "platform/win/files.h"
#include "shared/files/file_helpers.h"

namespace {

constexpr char kCopyPrefix[] = "KYVcopy_";

// The backslash is not part of the result, so "C:\a.txt" gives "C:" and callers add the separator
// themselves.
std::string FolderOf(const std::string& path) {
  size_t last = path.rfind('\\');
  return last == std::string::npos ? "" : path.substr(0, last);
}

std::string LeafOf(const std::string& path) {
  size_t last = path.rfind('\\');
  return last == std::string::npos ? path : path.substr(last + 1);
}

// Only the letters a to z change, whatever the locale.
std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

}  // namespace

// A flag other than "TRUE" counts as "FALSE": an existing file is never overwritten by mistake.
KYV_SCRIPT_EXPORT int KYVCopyFile(const char* argument) {
  auto parts = extension::SplitArguments(argument, 3);
  const std::string& source = parts[0];
  std::string destination = parts[1];
  // The destination stands as given only if it has a folder and that folder exists or can be made.
  // Otherwise it is joined to the source's folder: "C:\a\x.txt;y.txt" goes to "C:\a\y.txt", and an
  // empty destination to "C:\a\KYVcopy_x.txt".
  bool placed = !destination.empty() && destination.find('\\') != std::string::npos &&
                CreateFolderPath(FolderOf(destination));
  if (destination.empty())
    destination = kCopyPrefix + LeafOf(source);
  if (!placed)
    destination = FolderOf(source) + "\\" + destination;
  bool copied;
  if (Upper(parts[2]) == "TRUE") {
    copied = win::CopyFile(source.c_str(), destination.c_str(), false);
  } else if (win::GetFileAttributes(destination.c_str()) != win::INVALID_FILE_ATTRIBUTES) {
    // An existing "C:\a\y.txt" is kept and the copy goes to "C:\a\KYVcopy_y.txt".
    destination = FolderOf(destination) + "\\" + kCopyPrefix + LeafOf(destination);
    copied = win::CopyFile(source.c_str(), destination.c_str(), false);
  } else {
    // Passing true makes the copy fail if a file has appeared there since the check above.
    copied = win::CopyFile(source.c_str(), destination.c_str(), true);
  }
  // The path is reported after a failed copy too; only the return value tells success.
  extension::WriteResult("CopiedFile", "Path", destination);
  return copied ? 1 : 0;
}

KYV_SCRIPT_EXPORT int KYVDeleteFile(const char* path) {
  return path && win::DeleteFile(path) ? 1 : 0;
}

KYV_SCRIPT_EXPORT int KYVCreateDirectory(const char* path) {
  if (path && *path)
    CreateFolderPath(path);
  return 0;
}

KYV_SCRIPT_EXPORT int AppendFile(const char* argument) {
  auto parts = extension::SplitArguments(argument, 2);
  // The source is opened first because opening the target creates it, and a missing source should
  // not leave an empty file.
  extension::OpenFile source(parts[0], win::GENERIC_READ, win::OPEN_EXISTING);
  if (!source.IsOpen() || parts[1].empty())
    return 0;
  extension::OpenFile target(parts[1], win::GENERIC_WRITE, win::OPEN_ALWAYS);
  if (!target.IsOpen())
    return 0;
  std::string text = source.ReadAll();
  // The leading line break ends a last line that the target may have left open.
  std::string appended = "\r\n";
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    std::string line =
        text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // Both kinds of line end become "\r\n", so "a\nb" is appended as "\r\na\r\nb\r\n".
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    appended += line + "\r\n";
    start = end == std::string::npos ? text.size() : end + 1;
  }
  target.Append(appended);
  return 0;
}
