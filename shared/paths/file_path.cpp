#include "shared/paths/file_path.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <vector>

#include "platform/win/current_directory.h"
#include "platform/win/date_format.h"
#include "platform/win/error.h"
#include "platform/win/files.h"
#include "platform/win/find_file.h"
#include "platform/win/library.h"
#include "platform/win/paths.h"
#include "platform/win/system_info.h"
#include "shared/errors/string_utility.h"
#include "shared/time/system_time.h"

namespace {

constexpr char kBackslash = '\\';

std::string WithBackslashes(std::string text) {
  std::replace(text.begin(), text.end(), '/', kBackslash);
  return text;
}

bool IsLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsDotsOnly(std::string_view component) {
  return !component.empty() && component.find_first_not_of('.') == std::string_view::npos;
}

// The drive number of the current directory (A is 1); 0 on a UNC path.
int CurrentDriveNumber() {
  std::string current = win::CurrentDirectory();
  if (current.size() >= 2 && current[1] == ':' && IsLetter(current[0]))
    return std::toupper(static_cast<unsigned char>(current[0])) - 64;
  return 0;
}

// Makes a drive current at its own current directory, as _chdrive does.
bool ChangeDrive(int number) {
  if (number < 1 || number > 26)
    return false;
  std::string folder = win::CurrentDirectoryOfDrive(static_cast<char>('A' + number - 1));
  return win::SetCurrentDirectory(folder.c_str()) != 0;
}

int DriveNumberOf(const std::string& text) {
  return std::toupper(static_cast<unsigned char>(text[0])) - 64;
}

// A Win32 call that fills a buffer of 260 characters.
template <class Call>
std::string ReadBuffer(Call call) {
  char buffer[win::MAX_PATH + 1] = {};
  auto length = call(buffer, static_cast<win::DWORD>(win::MAX_PATH));
  if (length == 0 || length > win::MAX_PATH)
    return std::string();
  return std::string(buffer, length);
}

std::string WithoutTrailingSeparators(std::string text) {
  while (!text.empty() && text.back() == kBackslash)
    text.pop_back();
  return text;
}

}  // namespace

FilePath::FilePath(const std::string& text) : Path(WithBackslashes(text)) {}

FilePath::FilePath(const FilePath& base, const std::string& component) : Path(base) {
  Path::Append(component);
  text_ = WithBackslashes(text_);
}

FilePath& FilePath::operator=(const std::string& text) {
  text_ = text;
  return *this;
}

int FilePath::GetDepth() const {
  int depth = Path::GetDepth();
  return IsUNC() ? depth - 2 : depth;
}

std::string FilePath::GetRoot() const {
  if (!IsUNC())
    return Path::GetRoot();
  auto end = text_.find(kBackslash, 2);
  return text_.substr(0, end == std::string::npos ? text_.size() : end);
}

void FilePath::SetRoot(const std::string& root) {
  Path::SetRoot(WithBackslashes(root));
}

void FilePath::Append(const std::string& component) {
  Path::Append(WithBackslashes(component));
}

std::size_t FilePath::GetRootLength() const {
  return GetRoot().size();
}

bool FilePath::IsUNC() const {
  return text_.size() >= 2 && text_[0] == kBackslash && text_[1] == kBackslash;
}

FilePath::Kind FilePath::GetKind() const {
  if (text_.size() >= 2 && text_[0] == kBackslash && text_[1] == kBackslash)
    return kUNC;
  if (!text_.empty() && text_[0] == kBackslash)
    return kRooted;
  if (text_.size() >= 2 && IsLetter(text_[0]) && text_[1] == ':')
    return text_.size() >= 3 && text_[2] == kBackslash ? kDriveAbsolute : kDriveRelative;
  return kRelative;
}

FilePath::TrailingSeparator FilePath::GetTrailingSeparatorState() const {
  switch (GetKind()) {
    case kRooted:
      if (text_.size() == 1)
        return kRootOnly;
      break;
    case kDriveAbsolute:
      if (text_.size() == 3)
        return kRootOnly;
      break;
    case kUNC:
      if (text_.size() == 2)
        return kRootOnly;
      break;
    default:
      break;
  }
  return !text_.empty() && text_.back() == kBackslash ? kSeparator : kNoSeparator;
}

void FilePath::SetTrailingSeparator(TrailingSeparator state) {
  TrailingSeparator current = GetTrailingSeparatorState();
  if (current == state)
    return;
  switch (state) {
    case kNoSeparator:
      if (current != kRootOnly && !text_.empty())
        text_.pop_back();
      break;
    case kSeparator:
      if (!text_.empty() && text_.back() != kBackslash)
        text_ += kBackslash;
      break;
    case kRootOnly:
      if (text_.size() == 2 && text_[1] == ':')
        text_ += kBackslash;
      break;
  }
}

std::size_t FilePath::GetRootPrefixLength() const {
  Kind kind = GetKind();
  if (kind != kUNC)
    return static_cast<std::size_t>(kind);
  auto first = text_.find(kBackslash, 2);
  if (first == std::string::npos)
    return text_.size();
  auto second = text_.find(kBackslash, first + 1);
  return second == std::string::npos ? text_.size() : second + 1;
}

FilePath FilePath::GetParent() const {
  FilePath parent(*this);
  parent.RemoveLastComponent();
  return parent;
}

std::string FilePath::GetExtension() const {
  auto slash = text_.rfind(kBackslash);
  std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  auto dot = text_.rfind('.');
  if (dot == std::string::npos || dot < start || dot + 1 == text_.size())
    return std::string();
  return text_.substr(dot + 1);
}

void FilePath::SetExtension(const std::string& extension) {
  std::string added = extension;
  if (added == ".")
    added.clear();
  if (!added.empty() && added.front() != '.')
    added.insert(added.begin(), '.');
  auto slash = text_.rfind(kBackslash);
  std::size_t start = slash == std::string::npos ? 0 : slash;
  auto dot = text_.rfind('.');
  bool has_dot = dot != std::string::npos && dot >= start;
  bool ends_in_dot = has_dot && dot + 1 == text_.size();
  if (added.empty()) {
    if (ends_in_dot)
      text_.pop_back();
    else if (has_dot)
      text_.resize(dot);
    return;
  }
  if (ends_in_dot)
    text_ += added.substr(1);
  else if (has_dot)
    text_ = text_.substr(0, dot) + added;
  else
    text_ += added;
}

void FilePath::SetKind(Kind target) {
  Kind kind = GetKind();
  if (kind == target)
    return;
  if (target == kUNC)
    target = kDriveAbsolute;
  TrailingSeparator trailing = GetTrailingSeparatorState();
  FilePath current = GetCurrentDirectory();
  current.SetTrailingSeparator(kSeparator);
  FilePath root = GetCurrentRoot();
  const bool unc_root = root.IsUNC();

  switch (kind) {
    case kRelative:
      text_ = current.text_ + text_;
      break;
    case kRooted:
      text_ = root.text_ + text_;
      break;
    case kDriveRelative: {
      int remembered = CurrentDriveNumber();
      if (!ChangeDrive(DriveNumberOf(text_))) {
        text_.insert(2, 1, kBackslash);
      } else {
        FilePath drive_current = GetCurrentDirectory();
        drive_current.SetTrailingSeparator(kSeparator);
        text_ = drive_current.text_ + text_.substr(2);
        if (remembered > 0)
          ChangeDrive(remembered);
      }
      break;
    }
    default:
      break;
  }
  Normalize();
  SetTrailingSeparator(kSeparator);

  std::string path = StringUtility::ToLower(text_);
  std::string lower_current = StringUtility::ToLower(current.text_);
  std::string lower_root = StringUtility::ToLower(root.text_);
  const std::size_t d = lower_root.size();
  switch (target) {
    case kRelative:
      if (path == lower_current) {
        text_.clear();
      } else if (path.starts_with(lower_root)) {
        std::size_t last = std::string::npos;
        for (std::size_t i = d;
             i < path.size() && i < lower_current.size() && path[i] == lower_current[i]; ++i) {
          if (path[i] == kBackslash)
            last = i;
        }
        if (last != std::string::npos) {
          text_.erase(0, last + 1);
          std::string rest = current.text_.substr(std::min(last + 1, current.text_.size()));
          std::string climb;
          for (char c : rest) {
            if (c == kBackslash)
              climb += "..\\";
          }
          text_ = climb + text_;
        }
      }
      break;
    case kRooted:
      if (!unc_root && path.starts_with(lower_root))
        text_.erase(0, d);
      break;
    case kDriveRelative:
      if (!text_.starts_with(kBackslash) && text_.size() >= 2 && text_[1] == ':') {
        int remembered = CurrentDriveNumber();
        if (!ChangeDrive(DriveNumberOf(text_))) {
          if (text_.size() > 2 && text_[2] == kBackslash)
            text_.erase(2, 1);
        } else {
          std::string drive = text_.substr(0, 2);
          SetKind(kRelative);
          text_ = drive + text_;
          if (remembered > 0)
            ChangeDrive(remembered);
        }
      }
      break;
    default:
      break;
  }
  SetTrailingSeparator(trailing);
}

void FilePath::Normalize() {
  const std::size_t prefix_length = GetRootPrefixLength();
  if (text_.size() <= prefix_length)
    return;
  const std::string prefix = text_.substr(0, prefix_length);
  std::string rest = text_.substr(prefix_length);
  const bool trailing = rest.back() == kBackslash;
  if (!trailing)
    rest += kBackslash;

  std::vector<std::string> components;
  std::string tail;
  std::size_t position = 0;
  while (position < rest.size()) {
    std::size_t end = rest.find(kBackslash, position);
    if (end == position) {
      // An empty component: the rest stays as written.
      tail = rest.substr(position);
      break;
    }
    std::string component = rest.substr(position, end - position);
    position = end + 1;
    if (!IsDotsOnly(component)) {
      components.push_back(std::move(component));
      continue;
    }
    std::size_t climbs = component.size() - 1;
    for (auto it = components.rbegin(); climbs > 0 && it != components.rend();) {
      if (IsDotsOnly(*it)) {
        ++it;
        continue;
      }
      it = std::make_reverse_iterator(components.erase(std::next(it).base()));
      --climbs;
    }
    if (climbs > 0)
      components.push_back(std::string(climbs + 1, '.'));
  }

  // Leading climbs merge into one component of dots that climbs as far as they did together.
  std::string result;
  std::size_t leading = 0;
  while (leading < components.size() && IsDotsOnly(components[leading]))
    ++leading;
  if (leading > 0) {
    std::size_t dots = 1;
    for (std::size_t i = 0; i < leading; ++i)
      dots += components[i].size() - 1;
    result = std::string(dots, '.') + kBackslash;
  }
  for (std::size_t i = leading; i < components.size(); ++i)
    result += components[i] + kBackslash;
  result += tail;
  if (!trailing && !result.empty() && result.back() == kBackslash)
    result.pop_back();
  text_ = prefix + result;
}

void FilePath::ConvertNames(bool long_names) {
  TrailingSeparator trailing = GetTrailingSeparatorState();
  SetTrailingSeparator(kNoSeparator);
  const std::size_t prefix_length = std::min(GetRootPrefixLength(), text_.size());
  const std::string prefix = text_.substr(0, prefix_length);
  const std::string rest = text_.substr(prefix_length);

  std::vector<std::string> components;
  std::vector<std::size_t> ends;
  std::size_t start = 0;
  while (start <= rest.size() && !rest.empty()) {
    auto end = rest.find(kBackslash, start);
    if (end == std::string::npos)
      end = rest.size();
    components.push_back(rest.substr(start, end - start));
    ends.push_back(end);
    start = end + 1;
  }
  for (std::size_t i = components.size(); i-- > 0;) {
    std::string up_to = rest.substr(0, ends[i]);
    if (components[i].empty() || up_to.find_first_of("*?") != std::string::npos)
      continue;
    win::WIN32_FIND_DATA found{};
    std::string query = prefix + up_to;
    win::HANDLE find = win::FindFirstFile(query.c_str(), &found);
    if (find == win::INVALID_HANDLE_VALUE)
      continue;
    win::FindClose(find);
    if (!long_names && found.cAlternateFileName[0] != '\0')
      components[i] = found.cAlternateFileName;
    else
      components[i] = found.cFileName;
  }
  std::string converted;
  for (std::size_t i = 0; i < components.size(); ++i) {
    if (i > 0)
      converted += kBackslash;
    converted += components[i];
  }
  text_ = prefix + converted;
  SetTrailingSeparator(trailing);
}

bool FilePath::CreateDirectory() const {
  Kind kind = GetKind();
  if (kind != kDriveAbsolute && kind != kUNC)
    return false;
  FilePath folder(*this);
  folder.SetTrailingSeparator(kNoSeparator);
  if (folder.GetTrailingSeparatorState() == kRootOnly && kind == kDriveAbsolute)
    return true;
  if (win::CreateDirectory(folder.text_.c_str(), nullptr))
    return true;
  win::DWORD error = win::GetLastError();
  if (error == win::ERROR_FILE_NOT_FOUND || error == win::ERROR_PATH_NOT_FOUND) {
    if (!folder.HasRemainder())
      return false;
    FilePath parent = folder.GetParent();
    if (parent.text_.size() >= folder.text_.size())
      return false;
    parent.CreateDirectory();
    return win::CreateDirectory(folder.text_.c_str(), nullptr) != 0;
  }
  if (error == win::ERROR_ALREADY_EXISTS) {
    win::DWORD attributes = win::GetFileAttributes(folder.text_.c_str());
    return attributes != win::INVALID_FILE_ATTRIBUTES &&
           (attributes & win::FILE_ATTRIBUTE_DIRECTORY) != 0;
  }
  return false;
}

int FilePath::Compare(const FilePath& other) const {
  FilePath converted(*this);
  converted.SetKind(other.GetKind());
  converted.SetTrailingSeparator(other.GetTrailingSeparatorState());
  return StringUtility::ToLower(converted.text_).compare(StringUtility::ToLower(other.text_));
}

FilePath FilePath::GetCurrentDirectory() {
  return FilePath(Path(ReadBuffer(
      [](char* buffer, win::DWORD size) { return win::GetCurrentDirectory(size, buffer); })));
}

FilePath FilePath::GetCurrentRoot() {
  FilePath current = GetCurrentDirectory();
  if (current.IsUNC()) {
    std::string server;
    std::string share;
    auto first = current.text_.find(kBackslash, 2);
    server = current.text_.substr(2, first == std::string::npos ? std::string::npos : first - 2);
    if (first != std::string::npos) {
      auto second = current.text_.find(kBackslash, first + 1);
      share = current.text_.substr(
          first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
    }
    return FilePath(Path("\\\\" + server + "\\" + share));
  }
  return FilePath(Path(current.text_.substr(0, 2)));
}

FilePath FilePath::GetModuleFileName(win::HMODULE module) {
  return FilePath(Path(ReadBuffer([module](char* buffer, win::DWORD size) {
    return win::GetModuleFileName(module, buffer, size);
  })));
}

FilePath FilePath::GetSystemDirectory() {
  return FilePath(Path(WithoutTrailingSeparators(ReadBuffer(
      [](char* buffer, win::DWORD size) { return win::GetSystemDirectory(buffer, size); }))));
}

FilePath FilePath::GetWindowsDirectory() {
  return FilePath(Path(WithoutTrailingSeparators(ReadBuffer(
      [](char* buffer, win::DWORD size) { return win::GetWindowsDirectory(buffer, size); }))));
}

FilePath FilePath::GetTempDirectory() {
  std::string temp = WithoutTrailingSeparators(
      ReadBuffer([](char* buffer, win::DWORD size) { return win::GetTempPath(size, buffer); }));
  if (temp.ends_with("WINNT"))
    temp.replace(temp.size() - 5, 5, "TEMP");
  return FilePath(Path(temp));
}

FilePath FilePath::MakeUniqueName(const FilePath& path, const Talvora::SystemTime& time) {
  std::string extension = path.GetExtension();
  if (!extension.empty())
    extension.insert(extension.begin(), '.');
  FilePath base_path(path);
  base_path.SetExtension(std::string());
  std::string base = base_path.text_;
  auto hash = base.rfind('#');
  if (hash != std::string::npos && hash + 1 < base.size() &&
      base.find_first_not_of("0123456789", hash + 1) == std::string::npos)
    base.resize(hash);
  std::string stamp = FormatFileTimeStamp(time);
  if (!stamp.empty())
    base += "_" + stamp;
  std::string candidate = base + extension;
  for (int number = 2; number < INT_MAX &&
                       win::GetFileAttributes(candidate.c_str()) != win::INVALID_FILE_ATTRIBUTES;
       ++number) {
    candidate = base + "#" + std::to_string(number) + extension;
  }
  return FilePath(Path(candidate));
}

std::string FilePath::FormatFileTimeStamp(const Talvora::SystemTime& time) {
  if (time.IsExtreme())
    return std::string();
  Talvora::SystemTime local(Talvora::SystemTime::kLocal, time);
  win::SYSTEMTIME fields = local;
  char date[256] = {};
  char clock[256] = {};
  if (!win::GetDateFormat(win::LOCALE_USER_DEFAULT, 0, &fields, "MM-dd-yyyy", date, sizeof date))
    date[0] = '\0';
  if (!win::GetTimeFormat(win::LOCALE_USER_DEFAULT, 0, &fields, "hh','mm','ss tt", clock,
                          sizeof clock))
    clock[0] = '\0';
  return std::string(date) + " " + clock;
}
