#include "shared/paths/environment_value.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/win/environment.h"
#include "platform/win/error.h"
#include "platform/win/files.h"
#include "platform/win/registry.h"
#include "platform/win/system_info.h"
#include "platform/win/system_time.h"
#include "shared/errors/string_utility.h"
#include "shared/paths/computer_name.h"
#include "shared/paths/environment_file.h"
#include "shared/paths/registry_key.h"
#include "shared/paths/registry_key_iterator.h"
#include "shared/paths/registry_value.h"
#include "shared/time/operating_system_info.h"
#include "shared/time/system_information.h"

namespace {

const std::vector<std::string>& KyvNames() {
  static const std::vector<std::string> names = {"KYV_MACHINE_NAME", "KYV_PLATFORM_NAME",
                                                 "KYV_USER_NAME",    "KYV_COMPANY_NAME",
                                                 "KYV_DATE",         "KYV_TIME"};
  return names;
}

std::string UserName() {
  char buffer[257] = {};
  win::DWORD size = sizeof buffer;
  return win::GetUserName(buffer, &size) ? std::string(buffer) : std::string();
}

std::string CompanyName() {
  RegistryKey key(SystemInformation::Instance().IsWindowsNT()
                      ? "HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion"
                      : "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion");
  if (!key.Open(win::KEY_READ))
    return std::string();
  auto value = key.FindValue("RegisteredOrganization");
  return value.IsValid() ? value->GetString() : std::string();
}

std::string TwoDigits(int number) {
  return std::string(1, static_cast<char>('0' + number / 10 % 10)) +
         static_cast<char>('0' + number % 10);
}

// "%B%d_%Y": full month name, two-digit day, "_", the year.
std::string LocalDate() {
  static const char* const kMonths[] = {"January",   "February", "March",    "April",
                                        "May",       "June",     "July",     "August",
                                        "September", "October",  "November", "December"};
  win::SYSTEMTIME now{};
  win::GetLocalTime(&now);
  if (now.wMonth < 1 || now.wMonth > 12)
    return std::string();
  return std::string(kMonths[now.wMonth - 1]) + TwoDigits(now.wDay) + "_" +
         std::to_string(now.wYear);
}

// "%H%M".
std::string LocalTime() {
  win::SYSTEMTIME now{};
  win::GetLocalTime(&now);
  return TwoDigits(now.wHour) + TwoDigits(now.wMinute);
}

std::string KyvValue(const std::string& name) {
  const std::string upper = StringUtility::ToUpper(name);
  if (upper == "KYV_MACHINE_NAME")
    return GetComputerNameText();
  if (upper == "KYV_PLATFORM_NAME")
    return OperatingSystemInfo().GetOSName();
  if (upper == "KYV_USER_NAME")
    return UserName();
  if (upper == "KYV_COMPANY_NAME")
    return CompanyName();
  if (upper == "KYV_DATE")
    return LocalDate();
  if (upper == "KYV_TIME")
    return LocalTime();
  return std::string();
}

std::string ProcessVariable(const std::string& name) {
  std::vector<char> buffer(256);
  for (int attempt = 0; attempt < 16; ++attempt) {
    win::DWORD length = win::GetEnvironmentVariable(name.c_str(), buffer.data(),
                                                    static_cast<win::DWORD>(buffer.size()));
    if (length == 0)
      return std::string();
    if (length < buffer.size())
      return std::string(buffer.data(), length);
    buffer.assign(buffer.size() * 2, '\0');
  }
  return std::string();
}

std::string RegistryVariable(const RegistryPath& key_path, const std::string& name) {
  RegistryKey key(key_path.GetString());
  if (!key.Open(win::KEY_QUERY_VALUE))
    return std::string();
  auto value = key.FindValue(name);
  if (!value.IsValid() ||
      (value->GetType() != win::REG_SZ && value->GetType() != win::REG_EXPAND_SZ))
    return std::string();
  return value->GetString();
}

bool WriteRegistryVariable(const RegistryPath& key_path,
                           const std::string& name,
                           const std::string& text) {
  RegistryValue value(text, name,
                      text.find('%') != std::string::npos ? win::REG_EXPAND_SZ : win::REG_SZ);
  RegistryKey key(key_path.GetString());
  if (key.Open(win::KEY_SET_VALUE))
    return key.SetValue(value);
  if (key.GetLastError() != static_cast<win::LONG>(win::ERROR_FILE_NOT_FOUND) ||
      !key.Create(0, RegistryKey::kFullAccess))
    return false;
  return key.SetValue(value);
}

// Loads the start-up batch file when it is not yet; false when it cannot be read.
bool LoadAutoexec(EnvironmentFile& file) {
  return file.IsLoaded() || file.Load();
}

}  // namespace

RegistryPath EnvironmentValue::GetUserEnvironmentKeyPath() {
  return RegistryPath(win::HKEY_CURRENT_USER, "Environment");
}

RegistryPath EnvironmentValue::GetSystemEnvironmentKeyPath() {
  return RegistryPath(win::HKEY_LOCAL_MACHINE,
                      "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment");
}

RegistryPath EnvironmentValue::KeyOf(int kind) const {
  return kind == EnvironmentPath::kUserRoot ? user_key_ : GetSystemEnvironmentKeyPath();
}

bool EnvironmentValue::operator==(const EnvironmentValue& other) const {
  if (this == &other)
    return true;
  if (live_ != other.live_)
    return false;
  return live_ ? path_ == other.path_ : text_ == other.text_;
}

std::string EnvironmentValue::GetString() {
  if (!live_)
    return text_;
  const std::string name = path_.GetName();
  switch (int kind = path_.GetEffectiveRootKind()) {
    case EnvironmentPath::kKyvRoot:
      text_ = KyvValue(name);
      break;
    case EnvironmentPath::kProcessRoot:
      text_ = ProcessVariable(name);
      break;
    case EnvironmentPath::kUserRoot:
    case EnvironmentPath::kCommonRoot:
      text_ = RegistryVariable(KeyOf(kind), name);
      break;
    case EnvironmentPath::kAutoexecRoot: {
      EnvironmentFile& file = EnvironmentFile::Autoexec();
      text_ = LoadAutoexec(file) ? file.GetValue(name) : std::string();
      break;
    }
    default:
      break;
  }
  return text_;
}

int EnvironmentValue::GetInt() {
  return std::atoi(GetString().c_str());
}

bool EnvironmentValue::GetBool() {
  std::string text = GetString();
  return !text.empty() && (text[0] == '1' || text[0] == 'T' || text[0] == 't');
}

bool EnvironmentValue::SetString(const std::string& text) {
  text_ = text;
  if (!live_)
    return true;
  const std::string name = path_.GetName();
  switch (int kind = path_.GetEffectiveRootKind()) {
    case EnvironmentPath::kKyvRoot:
      return false;
    case EnvironmentPath::kProcessRoot:
      return win::SetEnvironmentVariable(name.c_str(), text.c_str()) != 0;
    case EnvironmentPath::kUserRoot:
    case EnvironmentPath::kCommonRoot:
      return WriteRegistryVariable(KeyOf(kind), name, text);
    case EnvironmentPath::kAutoexecRoot: {
      EnvironmentFile& file = EnvironmentFile::Autoexec();
      if (!LoadAutoexec(file)) {
        // A file that is there but cannot be read is never rewritten from nothing.
        if (win::GetFileAttributes(file.GetPath().GetString().c_str()) !=
            win::INVALID_FILE_ATTRIBUTES)
          return false;
        file.Clear();
      }
      file.SetValue(name, text);
      return file.Save();
    }
    default:
      return true;
  }
}

bool EnvironmentValue::SetInt(int number) {
  return SetString(std::to_string(number));
}

bool EnvironmentValue::Delete() {
  const std::string name = path_.GetName();
  switch (int kind = path_.GetEffectiveRootKind()) {
    case EnvironmentPath::kProcessRoot:
      return win::SetEnvironmentVariable(name.c_str(), nullptr) != 0;
    case EnvironmentPath::kUserRoot:
    case EnvironmentPath::kCommonRoot: {
      RegistryKey key(KeyOf(kind).GetString());
      return key.Open(win::KEY_SET_VALUE) && key.DeleteValue(name);
    }
    case EnvironmentPath::kAutoexecRoot: {
      EnvironmentFile& file = EnvironmentFile::Autoexec();
      if (!LoadAutoexec(file))
        return true;
      file.DeleteValue(name);
      return file.Save();
    }
    default:
      return false;
  }
}

bool EnvironmentValue::Exists() {
  EnvironmentValueIterator it(EnvironmentPath(path_.GetRoot()), user_key_);
  return it.Find(path_.GetName());
}

EnvironmentValueIterator::EnvironmentValueIterator(const EnvironmentPath& root,
                                                   const std::optional<RegistryPath>& user_key)
    : root_(root), user_key_(user_key) {
  Collect();
  ++*this;
}

void EnvironmentValueIterator::Collect() {
  std::vector<std::string> names;
  switch (int kind = root_.GetEffectiveRootKind()) {
    case EnvironmentPath::kProcessRoot: {
      char* block = win::GetEnvironmentStrings();
      for (const char* entry = block; entry && *entry; entry += std::strlen(entry) + 1) {
        std::string text(entry);
        std::string name = text.substr(0, text.find('='));
        if (!name.empty())
          names.push_back(name);
      }
      if (block)
        win::FreeEnvironmentStrings(block);
      break;
    }
    case EnvironmentPath::kUserRoot:
    case EnvironmentPath::kCommonRoot: {
      RegistryPath key_path =
          kind == EnvironmentPath::kUserRoot
              ? user_key_.value_or(EnvironmentValue::GetUserEnvironmentKeyPath())
              : EnvironmentValue::GetSystemEnvironmentKeyPath();
      RegistryKey key(key_path.GetString());
      if (!key.Open(win::KEY_QUERY_VALUE))
        break;
      for (auto it = key.BeginValues(); !it.AtEnd(); ++it) {
        if (it.IsValid() && (it->GetType() == win::REG_SZ || it->GetType() == win::REG_EXPAND_SZ) &&
            !it->GetName().empty())
          names.push_back(it->GetName());
      }
      break;
    }
    case EnvironmentPath::kAutoexecRoot: {
      EnvironmentFile& file = EnvironmentFile::Autoexec();
      if (LoadAutoexec(file)) {
        for (const auto& [name, entry] : file.GetIndex())
          names.push_back(name);
      }
      break;
    }
    default:
      names = KyvNames();
      break;
  }
  std::size_t size = 1;
  for (const auto& name : names)
    size += name.size() + 1;
  names_ = new CharBuffer(static_cast<int32_t>(size));
  char* out = names_->GetData();
  for (const auto& name : names) {
    std::memcpy(out, name.c_str(), name.size() + 1);
    out += name.size() + 1;
  }
  position_ = 0;
}

EnvironmentValueIterator& EnvironmentValueIterator::operator++() {
  std::string name;
  if (position_ < names_->GetSize()) {
    const char* start = names_->GetData() + position_;
    std::size_t length = strnlen(start, static_cast<std::size_t>(names_->GetSize() - position_));
    name.assign(start, length);
    position_ += static_cast<int>(length) + 1;
  }
  if (name.empty()) {
    current_ = EnvironmentValue();
    current_.live_ = true;
  } else {
    EnvironmentPath path(root_);
    path.Append(name);
    current_ = EnvironmentValue(path);
  }
  if (user_key_)
    current_.SetUserEnvironmentKey(*user_key_);
  return *this;
}

bool EnvironmentValueIterator::Find(const std::string& name) {
  position_ = 0;
  for (++*this; IsValid(); ++*this) {
    if (StringUtility::CompareNoCase(current_.GetName(), name) == 0)
      return true;
  }
  return false;
}
