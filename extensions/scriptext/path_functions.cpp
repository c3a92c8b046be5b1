// Path and text functions: cutting paths into parts, case, quoting and characters.
#include <cctype>
#include <string>

#include "extensions/common/result_channel.h"
#include "extensions/common/script_export.h"
#include "shared/paths/file_path.h"

using extension::DeleteResult;
using extension::WriteResult;

namespace {

// The common start of the functions that clear their sub-key on an empty argument.
bool ClearedWhenEmpty(const char* argument, const char* sub_key) {
  // A null argument counts as empty.
  if (argument && *argument)
    return false;
  DeleteResult(sub_key);
  return true;
}

}  // namespace

KYV_SCRIPT_EXPORT int RemoveLeaf(const char* path) {
  if (ClearedWhenEmpty(path, "RemoveLeaf"))
    return 0;
  std::string text(path);
  size_t last = text.rfind('\\');
  // "C:\a\b" gives "C:\a". Without a backslash, or with the only one at the very start, nothing is
  // written and an earlier result stays.
  if (last != std::string::npos && last != 0)
    WriteResult("RemoveLeaf", "Path", text.substr(0, last));
  return 0;
}

KYV_SCRIPT_EXPORT int GetLeaf(const char* path) {
  if (ClearedWhenEmpty(path, "GetLeaf"))
    return 0;
  std::string text(path);
  size_t last = text.rfind('\\');
  // A text without a backslash is its own leaf; "C:\a\" has an empty one.
  WriteResult("GetLeaf", "Value", last == std::string::npos ? text : text.substr(last + 1));
  return 0;
}

KYV_SCRIPT_EXPORT int GetFirstLeaf(const char* path) {
  DeleteResult("GetFirstLeaf");
  if (!path)
    return 0;
  std::string text(path);
  size_t first = text.find('\\');
  if (first != std::string::npos) {
    // "C:\a\b" gives the leaf "C:" and the rest "\a\b", which keeps its backslash. The sub-key was
    // cleared first, so without a backslash neither value exists.
    WriteResult("GetFirstLeaf", "Leaf", text.substr(0, first));
    WriteResult("GetFirstLeaf", "Rest", text.substr(first));
  }
  return 0;
}

KYV_SCRIPT_EXPORT int GetPathEquals(const char* arguments) {
  if (ClearedWhenEmpty(arguments, "KYVRMPathEquals"))
    return 0;
  std::string text(arguments);
  size_t start = 0;
  while ((start = text.find_first_not_of('=', start)) != std::string::npos) {
    size_t end = text.find('=', start);
    // Each piece is written under the same name, so the last one is what remains: "a=b==c" ends
    // with "c", and "x=" gives "x". A text of "=" alone writes nothing.
    WriteResult("KYVRMPathEquals", "Path", text.substr(start, end - start));
    start = end;
  }
  return 0;
}

KYV_SCRIPT_EXPORT int MakePathUpper(const char* text) {
  if (ClearedWhenEmpty(text, "KYVPathUpper"))
    return 0;
  std::string upper(text);
  for (char& c : upper)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  WriteResult("KYVPathUpper", "Path", upper);
  return 0;
}

// Only null clears the result; an empty text is quoted too and gives two quotes. Unlike its
// neighbours, this function returns 1 once it has written.
KYV_SCRIPT_EXPORT int QuoteString(const char* text) {
  if (!text) {
    DeleteResult("QuotedString");
    return 0;
  }
  WriteResult("QuotedString", "", "\"" + std::string(text) + "\"");
  return 1;
}

// The first character is replaced by the second throughout the text that follows them: "_-a_b"
// gives "a-b". With two characters or fewer there is no such text, and an earlier result stays.
KYV_SCRIPT_EXPORT int ReplaceFirstWithSecond(const char* argument) {
  if (!argument)
    return 0;
  std::string text(argument);
  if (text.size() <= 2)
    return 0;
  char from = text[0];
  char to = text[1];
  std::string replaced = text.substr(2);
  for (char& c : replaced) {
    if (c == from)
      c = to;
  }
  WriteResult("ReplaceFirstWithSecond", "ReplacedString", replaced);
  return 0;
}

// "A" is 65 and gives 1, "Z" gives 26; a small "a" gives 33. Null and empty texts count as code 0
// and give -64, and bytes above 127 are taken as negative.
KYV_SCRIPT_EXPORT int LetterToPosition(const char* text) {
  int code = text ? static_cast<signed char>(text[0]) : 0;
  WriteResult("LetterToPosition", "Position", std::to_string(code - 64));
  return 0;
}

KYV_SCRIPT_EXPORT int KYVGetFileType(const char* path) {
  std::string text(path ? path : "");
  size_t last = text.rfind('\\');
  std::string folder = last == std::string::npos ? "" : text.substr(0, last);
  std::string leaf = last == std::string::npos ? text : text.substr(last + 1);
  // The dot is sought in the leaf alone, so one in a folder name is no type: "C:\a.b\f" has none.
  // "C:\a\f.tar.gz" gives the name "f.tar" and the type "gz".
  size_t dot = leaf.rfind('.');
  WriteResult("FileType", "Path", folder);
  WriteResult("FileType", "Name", dot == std::string::npos ? leaf : leaf.substr(0, dot));
  WriteResult("FileType", "Type", dot == std::string::npos ? "" : leaf.substr(dot + 1));
  return 0;
}

KYV_SCRIPT_EXPORT int IsUNCPath(const char* path) {
  std::string text(path ? path : "");
  size_t start = 0;
  while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start])))
    ++start;
  std::string rest = text.substr(start);
  // Leading spaces do not count towards the length. Four characters or fewer get no answer at all:
  // the sub-key is cleared instead.
  if (rest.size() <= 4) {
    DeleteResult("UNC Path");
    return 0;
  }
  bool unc = false;
  if (rest.compare(0, 2, "\\\\") == 0) {
    size_t server_end = rest.find('\\', 2);
    // A server name must stand between the two leading backslashes and the next one, with no
    // second backslash after that: "\\srv\x" and "\\srv\" are "Yes", "\\srv" and "\\srv\\x" are
    // "No".
    unc = server_end != std::string::npos && server_end > 2 &&
          (server_end + 1 == rest.size() || rest[server_end + 1] != '\\');
  }
  // The value's name is the text as it was passed, leading spaces included.
  WriteResult("UNC Path", text, unc ? "Yes" : "No");
  return 0;
}

KYV_SCRIPT_EXPORT int FullPathToShortPath(const char* path) {
  FilePath short_path(path ? path : "");
  short_path.ConvertNames(false);
  WriteResult("FullPathToShortPath", "ShortPath", short_path.GetString());
  return 0;
}
