#include "tools/winmachine/reg_syntax.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cstdio>

#include "platform/machine/machine_registry.h"
#include "platform/win/codepage.h"
#include "platform/win/error.h"
#include "platform/win/registry.h"
#include "tools/winmachine/commands.h"

namespace winmachine {
namespace {

struct RootRow {
  const char* short_name;
  const char* long_name;
  win::HKEY key;
};

const std::array<RootRow, 5>& Roots() {
  static const std::array<RootRow, 5> rows = {{
      {"HKLM", "HKEY_LOCAL_MACHINE", win::HKEY_LOCAL_MACHINE},
      {"HKCU", "HKEY_CURRENT_USER", win::HKEY_CURRENT_USER},
      {"HKCR", "HKEY_CLASSES_ROOT", win::HKEY_CLASSES_ROOT},
      {"HKU", "HKEY_USERS", win::HKEY_USERS},
      {"HKCC", "HKEY_CURRENT_CONFIG", win::HKEY_CURRENT_CONFIG},
  }};
  return rows;
}

struct TypeRow {
  win::DWORD type;
  const char* name;
};

constexpr TypeRow kTypes[] = {
    {win::REG_NONE, "REG_NONE"},
    {win::REG_SZ, "REG_SZ"},
    {win::REG_EXPAND_SZ, "REG_EXPAND_SZ"},
    {win::REG_BINARY, "REG_BINARY"},
    {win::REG_DWORD, "REG_DWORD"},
    {win::REG_DWORD_BIG_ENDIAN, "REG_DWORD_BIG_ENDIAN"},
    {win::REG_LINK, "REG_LINK"},
    {win::REG_MULTI_SZ, "REG_MULTI_SZ"},
    {win::REG_RESOURCE_LIST, "REG_RESOURCE_LIST"},
    {win::REG_FULL_RESOURCE_DESCRIPTOR, "REG_FULL_RESOURCE_DESCRIPTOR"},
    {win::REG_RESOURCE_REQUIREMENTS_LIST, "REG_RESOURCE_REQUIREMENTS_LIST"},
    {win::REG_QWORD, "REG_QWORD"},
};

std::string Upper(std::string text) {
  for (auto& c : text)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

bool ParseUnsigned(const std::string& text, unsigned long long max, unsigned long long* out) {
  int base = 10;
  std::string_view digits = text;
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    base = 16;
    digits.remove_prefix(2);
  }
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), *out, base);
  return ec == std::errc() && end == digits.data() + digits.size() && !digits.empty() &&
         *out <= max;
}

}  // namespace

KeyName KeyName::Child(const std::string& name) const {
  KeyName child = *this;
  child.path = path.empty() ? name : path + "\\" + name;
  return child;
}

KeyName ParseKeyName(const std::string& text) {
  if (text.rfind("\\\\", 0) == 0)
    throw UsageError("keys of other machines are not reachable: " + text);
  auto slash = text.find('\\');
  std::string root = Upper(text.substr(0, slash));
  for (const auto& row : Roots()) {
    if (root == row.short_name || root == row.long_name) {
      KeyName key{row.key, row.long_name, slash == std::string::npos ? "" : text.substr(slash + 1)};
      while (!key.path.empty() && key.path.back() == '\\')
        key.path.pop_back();
      return key;
    }
  }
  throw UsageError("unknown root key in \"" + text + "\" (HKLM, HKCU, HKCR, HKU or HKCC)");
}

std::string TypeName(win::DWORD type) {
  for (const auto& row : kTypes) {
    if (row.type == type)
      return row.name;
  }
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "REG_0x%X", type);
  return buffer;
}

win::DWORD ParseTypeName(const std::string& name) {
  std::string upper = Upper(name);
  if (upper == "REG_DWORD_LITTLE_ENDIAN")
    return win::REG_DWORD;
  for (const auto& row : kTypes) {
    if (upper == row.name)
      return row.type;
  }
  throw UsageError("unknown value type \"" + name + "\"");
}

std::vector<win::BYTE> ParseData(win::DWORD type,
                                 const std::string& text,
                                 const std::string& separator) {
  std::vector<win::BYTE> data;
  switch (type) {
    case win::REG_SZ:
    case win::REG_EXPAND_SZ:
      data.assign(text.begin(), text.end());
      data.push_back(0);
      return data;
    case win::REG_MULTI_SZ: {
      std::size_t start = 0;
      while (start < text.size()) {
        auto end = separator.empty() ? std::string::npos : text.find(separator, start);
        if (end == std::string::npos)
          end = text.size();
        if (end == start)
          throw UsageError("REG_MULTI_SZ data may not hold an empty item: \"" + text + "\"");
        data.insert(data.end(), text.begin() + static_cast<std::ptrdiff_t>(start),
                    text.begin() + static_cast<std::ptrdiff_t>(end));
        data.push_back(0);
        start = end + separator.size();
      }
      data.push_back(0);
      return data;
    }
    case win::REG_DWORD:
    case win::REG_DWORD_BIG_ENDIAN:
    case win::REG_QWORD: {
      unsigned long long number = 0;
      bool qword = type == win::REG_QWORD;
      if (!ParseUnsigned(text.empty() ? "0" : text, qword ? ~0ULL : 0xFFFFFFFFULL, &number))
        throw UsageError("\"" + text + "\" is not a " + TypeName(type) +
                         " number (decimal, or hexadecimal after 0x)");
      int size = qword ? 8 : 4;
      for (int i = 0; i < size; ++i) {
        int shift = type == win::REG_DWORD_BIG_ENDIAN ? (3 - i) * 8 : i * 8;
        data.push_back(static_cast<win::BYTE>(number >> shift));
      }
      return data;
    }
    default:
      if (text.size() % 2 != 0)
        throw UsageError("binary data need an even number of hexadecimal digits: \"" + text + "\"");
      for (std::size_t i = 0; i < text.size(); i += 2) {
        unsigned value = 0;
        auto [end, ec] = std::from_chars(text.data() + i, text.data() + i + 2, value, 16);
        if (ec != std::errc() || end != text.data() + i + 2)
          throw UsageError("\"" + text + "\" is not hexadecimal binary data");
        data.push_back(static_cast<win::BYTE>(value));
      }
      return data;
  }
}

std::string FormatData(win::DWORD type, const std::vector<win::BYTE>& data) {
  switch (type) {
    case win::REG_SZ:
    case win::REG_EXPAND_SZ: {
      std::string text(data.begin(), data.end());
      auto end = text.find('\0');
      return ToUtf8(end == std::string::npos ? text : text.substr(0, end));
    }
    case win::REG_MULTI_SZ: {
      std::string text;
      std::string item;
      for (std::size_t i = 0; i < data.size(); ++i) {
        if (data[i] != 0) {
          item.push_back(static_cast<char>(data[i]));
          continue;
        }
        if (item.empty())
          break;
        if (!text.empty())
          text += "\\0";
        text += item;
        item.clear();
      }
      if (!item.empty())
        text += (text.empty() ? "" : "\\0") + item;
      return ToUtf8(text);
    }
    case win::REG_DWORD:
    case win::REG_DWORD_BIG_ENDIAN:
    case win::REG_QWORD:
      if (data.size() == (type == win::REG_QWORD ? 8u : 4u)) {
        unsigned long long number = 0;
        for (std::size_t i = 0; i < data.size(); ++i) {
          int shift = type == win::REG_DWORD_BIG_ENDIAN ? static_cast<int>(3 - i) * 8
                                                        : static_cast<int>(i) * 8;
          number |= static_cast<unsigned long long>(data[i]) << shift;
        }
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "0x%llx", number);
        return buffer;
      }
      break;
    default:
      break;
  }
  std::string hex;
  for (win::BYTE b : data) {
    char buffer[4];
    std::snprintf(buffer, sizeof buffer, "%02X", b);
    hex += buffer;
  }
  return hex;
}

win::LONG ReadValues(win::HKEY key, std::vector<NamedValue>* values) {
  win::DWORD count = 0, max_name = 0, max_data = 0;
  win::LONG status = win::RegQueryInfoKey(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                          &count, &max_name, &max_data, nullptr, nullptr);
  if (status != win::ERROR_SUCCESS)
    return status;
  for (win::DWORD i = 0; i < count; ++i) {
    std::string name(max_name + 1, '\0');
    NamedValue value;
    value.data.resize(max_data);
    win::DWORD name_length = max_name + 1;
    win::DWORD data_length = max_data;
    status = win::RegEnumValue(key, i, name.data(), &name_length, nullptr, &value.type,
                               value.data.data(), &data_length);
    if (status != win::ERROR_SUCCESS)
      return status;
    value.name = name.substr(0, name_length);
    value.data.resize(data_length);
    values->push_back(std::move(value));
  }
  return win::ERROR_SUCCESS;
}

win::LONG ReadSubkeys(win::HKEY key, std::vector<std::string>* names) {
  char name[256];
  for (win::DWORD i = 0;; ++i) {
    win::DWORD length = sizeof name;
    win::LONG status = win::RegEnumKeyEx(key, i, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (status == win::ERROR_NO_MORE_ITEMS)
      return win::ERROR_SUCCESS;
    if (status != win::ERROR_SUCCESS)
      return status;
    names->emplace_back(name, length);
  }
}

bool IsHiveTop(const KeyName& key) {
  if (key.path.empty())
    return true;
  if (key.path.find('\\') != std::string::npos)
    return false;
  if (key.root == win::HKEY_USERS)
    return true;
  return key.root == win::HKEY_LOCAL_MACHINE &&
         machine::Registry::Current().IsLoadedHive(machine::RootKey::kLocalMachine,
                                                   win::AnsiToWide(key.path));
}

win::LONG DeleteTree(win::HKEY parent, const std::string& name) {
  win::HKEY key = nullptr;
  win::LONG status = win::RegOpenKeyEx(parent, name.c_str(), 0, win::KEY_ALL_ACCESS, &key);
  if (status != win::ERROR_SUCCESS)
    return status;
  std::vector<std::string> children;
  status = ReadSubkeys(key, &children);
  for (const auto& child : children) {
    if (status == win::ERROR_SUCCESS)
      status = DeleteTree(key, child);
  }
  win::RegCloseKey(key);
  if (status != win::ERROR_SUCCESS)
    return status;
  return win::RegDeleteKey(parent, name.c_str());
}

std::string ErrorText(win::LONG status) {
  switch (status) {
    case win::ERROR_FILE_NOT_FOUND:
      return "ERROR: The system was unable to find the specified registry key or value.";
    case win::ERROR_ACCESS_DENIED:
      return "ERROR: Access is denied.";
    case win::ERROR_BADDB:
      return "ERROR: The configuration registry database is corrupt.";
    default:
      return "ERROR: registry call failed with error " + std::to_string(status) + ".";
  }
}

}  // namespace winmachine
