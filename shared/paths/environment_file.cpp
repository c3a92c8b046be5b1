#include "shared/paths/environment_file.h"

#include <algorithm>
#include <optional>

#include "platform/win/error.h"
#include "platform/win/files.h"
#include "platform/win/handle_table.h"
#include "platform/win/registry.h"
#include "shared/errors/string_utility.h"
#include "shared/paths/registry_key.h"
#include "shared/paths/registry_key_iterator.h"
#include "shared/paths/registry_value.h"

namespace {

std::unique_ptr<EnvironmentFile>& AutoexecHolder() {
  static auto* holder = new std::unique_ptr<EnvironmentFile>;
  return *holder;
}

FilePath FindAutoexecPath() {
  RegistryKey setup("HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Setup");
  if (setup.Open(win::KEY_QUERY_VALUE)) {
    auto file = setup.FindValue("BootAutoexecFile");
    if (file.IsValid() && file->GetType() == win::REG_SZ) {
      FilePath path(file->GetString());
      if (path.GetKind() == FilePath::kDriveAbsolute && path.GetDepth() >= 1)
        return path;
    }
    auto dir = setup.FindValue("BootDir");
    if (dir.IsValid() && dir->GetType() == win::REG_SZ) {
      FilePath path(dir->GetString());
      if (path.GetKind() == FilePath::kDriveAbsolute) {
        path.Append("autoexec.bat");
        return path;
      }
    }
  }
  return FilePath("C:\\autoexec.bat");
}

std::string LeadingBlanks(const std::string& line) {
  return line.substr(0, line.find_first_not_of(" \t"));
}

// The size of a "NAME=value" entry in the environment, its terminator included.
std::size_t EntrySize(const std::string& name, const std::string& value) {
  return name.size() + value.size() + 2;
}

// Replaces each %NAME% by the index's value of NAME (nothing when unknown); "%%" stays. Nothing
// when the result would grow past `limit` characters: expansion stops there.
std::optional<std::string> Expand(const std::string& value,
                                  const EnvironmentFile::Index& index,
                                  const std::string& self,
                                  std::size_t limit,
                                  bool* refers_to_self) {
  std::string result;
  std::size_t position = 0;
  auto append = [&](const std::string& text, std::size_t from, std::size_t count) {
    count = std::min(count, text.size() - std::min(from, text.size()));
    if (result.size() + count > limit)
      return false;
    result.append(text, from, count);
    return true;
  };
  while (position < value.size()) {
    auto open = value.find('%', position);
    if (open == std::string::npos)
      break;
    if (open + 1 < value.size() && value[open + 1] == '%') {
      if (!append(value, position, open + 2 - position))
        return std::nullopt;
      position = open + 2;
      continue;
    }
    auto close = value.find('%', open + 1);
    if (close == std::string::npos)
      break;
    if (!append(value, position, open - position))
      return std::nullopt;
    std::string name = StringUtility::ToUpper(value.substr(open + 1, close - open - 1));
    if (name == self)
      *refers_to_self = true;
    auto found = index.find(name);
    if (found != index.end() && !append(found->second.value, 0, found->second.value.size()))
      return std::nullopt;
    position = close + 1;
  }
  if (position < value.size() && !append(value, position, value.size() - position))
    return std::nullopt;
  return result;
}

}  // namespace

EnvironmentFile& EnvironmentFile::Autoexec() {
  auto& holder = AutoexecHolder();
  if (!holder)
    holder = std::make_unique<EnvironmentFile>(FindAutoexecPath());
  return *holder;
}

void EnvironmentFile::ForgetAutoexec() {
  AutoexecHolder().reset();
}

bool EnvironmentFile::ParseSetLine(const std::string& line, std::string* name, std::string* value) {
  std::string text = line;
  std::replace(text.begin(), text.end(), '\t', ' ');
  text.erase(0, std::min(text.find_first_not_of(' '), text.size()));
  auto blank = text.find(' ');
  std::string word = StringUtility::ToUpper(text.substr(0, blank));
  std::string rest = blank == std::string::npos ? std::string() : text.substr(blank);
  rest.erase(0, std::min(rest.find_first_not_of(' '), rest.size()));
  if (word == "SET") {
    auto equals = rest.find('=');
    if (equals == std::string::npos || equals == 0)
      return false;
    *name = rest.substr(0, equals);
    *value = rest.substr(equals + 1);
    return true;
  }
  if (word == "PATH") {
    *name = "PATH";
    *value = rest;
    return true;
  }
  return false;
}

std::string EnvironmentFile::SetName(const std::string& line) {
  std::string name;
  std::string value;
  return ParseSetLine(line, &name, &value) ? StringUtility::ToUpper(name) : std::string();
}

bool EnvironmentFile::Load() {
  lines_.clear();
  loaded_ = false;
  index_valid_ = false;
  win::HANDLE file =
      win::CreateFile(path_.GetString().c_str(), win::GENERIC_READ,
                      win::FILE_SHARE_READ | win::FILE_SHARE_WRITE | win::FILE_SHARE_DELETE,
                      nullptr, win::OPEN_EXISTING, win::FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == win::INVALID_HANDLE_VALUE)
    return false;
  win::DWORD high = 0;
  win::DWORD size = win::GetFileSize(file, &high);
  std::string text;
  bool read = size != win::INVALID_FILE_SIZE && high == 0;
  if (read && size > 0) {
    text.resize(size);
    win::DWORD got = 0;
    read = win::ReadFile(file, text.data(), size, &got, nullptr) && got == size;
  }
  win::CloseHandle(file);
  if (!read)
    return false;
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
        ++i;
      lines_.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty())
    lines_.push_back(line);
  loaded_ = true;
  return true;
}

bool EnvironmentFile::Save() const {
  win::HANDLE file =
      win::CreateFile(path_.GetString().c_str(), win::GENERIC_WRITE, win::FILE_SHARE_READ, nullptr,
                      win::CREATE_ALWAYS, win::FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == win::INVALID_HANDLE_VALUE)
    return false;
  bool written = true;
  for (const auto& line : lines_) {
    std::string text = line + "\r\n";
    win::DWORD done = 0;
    if (!win::WriteFile(file, text.data(), static_cast<win::DWORD>(text.size()), &done, nullptr) ||
        done != text.size()) {
      written = false;
      break;
    }
  }
  win::CloseHandle(file);
  return written;
}

void EnvironmentFile::Clear() {
  lines_.clear();
  index_valid_ = false;
  loaded_ = false;
}

void EnvironmentFile::AddLine(const std::string& line) {
  lines_.push_back(line);
  if (!SetName(line).empty())
    index_valid_ = false;
}

void EnvironmentFile::EraseLine(int position) {
  if (position < 0 || position >= static_cast<int>(lines_.size()))
    return;
  if (!SetName(lines_[position]).empty())
    index_valid_ = false;
  lines_.erase(lines_.begin() + position);
}

// A line whose variable would not fit in what is left of the environment is refused, as DOS
// refuses it: the variable keeps its value and the file is marked out of environment space. So
// values that feed on themselves (SET P=%P%%P%) stop growing at the limit.
void EnvironmentFile::BuildIndex() {
  index_.clear();
  out_of_space_ = false;
  std::size_t used = 0;
  for (int i = 0; i < static_cast<int>(lines_.size()); ++i) {
    std::string name;
    std::string value;
    if (!ParseSetLine(lines_[i], &name, &value))
      continue;
    name = StringUtility::ToUpper(name);
    auto known = index_.find(name);
    const std::size_t freed = known == index_.end() ? 0 : EntrySize(name, known->second.value);
    const std::size_t room = kEnvironmentSize - (used - freed);
    bool refers_to_self = false;
    auto expanded =
        room < EntrySize(name, std::string())
            ? std::nullopt
            : Expand(value, index_, name, room - EntrySize(name, std::string()), &refers_to_self);
    if (!expanded) {
      out_of_space_ = true;
      continue;
    }
    used = used - freed + EntrySize(name, *expanded);
    if (refers_to_self && known != index_.end()) {
      ++known->second.count;
      known->second.value = std::move(*expanded);
    } else {
      index_[name] = Entry{1, i, std::move(*expanded)};
    }
  }
  index_valid_ = true;
  if (out_of_space_)
    win::SetLastError(win::ERROR_NOT_ENOUGH_MEMORY);
}

bool EnvironmentFile::IsOutOfSpace() {
  GetIndex();
  return out_of_space_;
}

const EnvironmentFile::Index& EnvironmentFile::GetIndex() {
  if (!index_valid_)
    BuildIndex();
  return index_;
}

const EnvironmentFile::Entry* EnvironmentFile::FindEntry(const std::string& name) {
  const Index& index = GetIndex();
  auto found = index.find(StringUtility::ToUpper(name));
  return found == index.end() ? nullptr : &found->second;
}

std::string EnvironmentFile::GetValue(const std::string& name) {
  const Entry* entry = FindEntry(name);
  return entry ? entry->value : std::string();
}

void EnvironmentFile::ReplaceChainStart(const Entry& entry,
                                        const std::string& name,
                                        const std::string& value) {
  lines_[entry.first] = LeadingBlanks(lines_[entry.first]) + "SET " + name + "=" + value;
}

bool EnvironmentFile::RemoveChainLine(const Entry& entry,
                                      const std::string& upper_name,
                                      const std::string& value_a,
                                      const std::string& value_b) {
  for (int i = entry.first; i < static_cast<int>(lines_.size()); ++i) {
    std::string name;
    std::string value;
    if (!ParseSetLine(lines_[i], &name, &value) || StringUtility::ToUpper(name) != upper_name)
      continue;
    std::string upper = StringUtility::ToUpper(value);
    if (upper == value_a || upper == value_b) {
      lines_.erase(lines_.begin() + i);
      return true;
    }
  }
  return false;
}

bool EnvironmentFile::SetValue(const std::string& name, const std::string& value) {
  const std::string upper_name = StringUtility::ToUpper(name);
  const Entry* found = FindEntry(name);
  if (!found) {
    AddLine("SET " + name + "=" + value);
    index_valid_ = false;
    return true;
  }
  const Entry entry = *found;
  const std::string& current = entry.value;
  if (StringUtility::CompareNoCase(current, value) == 0)
    return true;
  index_valid_ = false;
  if (entry.count == 1) {
    ReplaceChainStart(entry, name, value);
    return true;
  }
  const std::string reference = "%" + upper_name + "%";
  if (!current.empty() && !value.empty()) {
    const std::string upper_current = StringUtility::ToUpper(current);
    const std::string upper_value = StringUtility::ToUpper(value);
    auto current_in_value = upper_value.find(upper_current);
    if (current_in_value == 0) {
      lines_.push_back("SET " + name + "=" + reference + value.substr(current.size()));
      return true;
    }
    if (current_in_value != std::string::npos &&
        current_in_value + current.size() == value.size()) {
      lines_.push_back("SET " + name + "=" + value.substr(0, current_in_value) + reference);
      return true;
    }
    if (current_in_value == std::string::npos) {
      auto value_in_current = upper_current.find(upper_value);
      if (value_in_current == 0) {
        std::string removed = upper_current.substr(value.size());
        if (RemoveChainLine(entry, upper_name, removed, reference + removed))
          return true;
      } else if (value_in_current != std::string::npos &&
                 value_in_current + value.size() == current.size()) {
        std::string removed = upper_current.substr(0, value_in_current);
        if (RemoveChainLine(entry, upper_name, removed, removed + reference))
          return true;
      }
    }
  }
  ReplaceChainStart(entry, name, value);
  for (int i = static_cast<int>(lines_.size()) - 1; i > entry.first; --i) {
    if (SetName(lines_[i]) == upper_name)
      lines_.erase(lines_.begin() + i);
  }
  return true;
}

bool EnvironmentFile::DeleteValue(const std::string& name) {
  const std::string upper_name = StringUtility::ToUpper(name);
  std::erase_if(lines_, [&](const std::string& line) { return SetName(line) == upper_name; });
  index_valid_ = false;
  return true;
}
