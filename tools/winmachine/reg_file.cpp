#include "tools/winmachine/reg_file.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/machine/machine_registry.h"
#include "platform/win/codepage.h"
#include "platform/win/error.h"
#include "platform/win/registry.h"
#include "tools/winmachine/commands.h"

namespace winmachine {
namespace {

using machine::KeyPath;
using machine::Registry;
using machine::RootKey;

constexpr std::u16string_view kVersion5 = u"Windows Registry Editor Version 5.00";
constexpr std::u16string_view kVersion4 = u"REGEDIT4";

RootKey RootOf(win::HKEY root) {
  return static_cast<RootKey>(reinterpret_cast<win::ULONG_PTR>(root) - 0x80000000u);
}

KeyPath SplitPath(std::u16string_view path) {
  KeyPath parts;
  std::size_t start = 0;
  while (start < path.size()) {
    auto end = path.find(u'\\', start);
    if (end == std::u16string_view::npos)
      end = path.size();
    if (end > start)
      parts.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

std::u16string Quote(std::u16string_view text) {
  std::u16string out = u"\"";
  for (char16_t c : text) {
    if (c == u'\\' || c == u'"')
      out.push_back(u'\\');
    out.push_back(c);
  }
  out.push_back(u'"');
  return out;
}

std::u16string Hex(unsigned value, int digits) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%0*x", digits, value);
  return std::u16string(buffer, buffer + std::char_traits<char>::length(buffer));
}

// A REG_SZ written as a quoted string: terminated once, no other nulls, no line breaks.
bool PlainString(const machine::RegValue& value, std::u16string* text) {
  if (value.type != win::REG_SZ || value.data.size() < 2 || value.data.size() % 2)
    return false;
  text->clear();
  for (std::size_t i = 0; i + 1 < value.data.size(); i += 2)
    text->push_back(static_cast<char16_t>(value.data[i] | (value.data[i + 1] << 8)));
  if (text->back() != 0)
    return false;
  text->pop_back();
  return text->find_first_of(std::u16string(u"\0\r\n", 3)) == std::u16string::npos;
}

std::u16string ValueLine(const machine::RegValue& value) {
  std::u16string line = value.name.empty() ? u"@=" : Quote(value.name) + u"=";
  std::u16string text;
  if (PlainString(value, &text))
    return line + Quote(text);
  if (value.type == win::REG_DWORD && value.data.size() == 4) {
    const auto& d = value.data;
    return line + u"dword:" +
           Hex(d[0] | (d[1] << 8) | (d[2] << 16) | (static_cast<unsigned>(d[3]) << 24), 8);
  }
  line += value.type == win::REG_BINARY ? u"hex:" : u"hex(" + Hex(value.type, 1) + u"):";
  std::size_t column = line.size();
  for (std::size_t i = 0; i < value.data.size(); ++i) {
    line += Hex(value.data[i], 2);
    column += 2;
    if (i + 1 == value.data.size())
      break;
    line += u",";
    ++column;
    if (column > 76) {
      line += u"\\\r\n  ";
      column = 2;
    }
  }
  return line;
}

win::LONG ExportKey(Registry& registry,
                    RootKey root,
                    const KeyPath& path,
                    const std::u16string& name,
                    std::u16string* out) {
  *out += u"[" + name + u"]\r\n";
  for (std::size_t i = 0;; ++i) {
    machine::RegValue value;
    auto status = registry.EnumValue(root, path, i, &value);
    if (status == win::ERROR_NO_MORE_ITEMS)
      break;
    if (status != win::ERROR_SUCCESS)
      return static_cast<win::LONG>(status);
    *out += ValueLine(value) + u"\r\n";
  }
  *out += u"\r\n";
  for (std::size_t i = 0;; ++i) {
    machine::SubkeyEntry entry;
    auto status = registry.EnumKey(root, path, i, &entry);
    if (status == win::ERROR_NO_MORE_ITEMS)
      break;
    if (status != win::ERROR_SUCCESS)
      return static_cast<win::LONG>(status);
    KeyPath child = path;
    child.push_back(entry.name);
    win::LONG nested = ExportKey(registry, root, child, name + u"\\" + entry.name, out);
    if (nested != win::ERROR_SUCCESS)
      return nested;
  }
  return win::ERROR_SUCCESS;
}

class RegFileParser {
 public:
  RegFileParser(std::string file, bool ansi_strings)
      : file_(std::move(file)), ansi_(ansi_strings) {}

  std::vector<RegFileChange> Parse(const std::vector<std::u16string>& lines) {
    std::vector<RegFileChange> changes;
    std::u16string current;
    bool current_deleted = false;
    for (std::size_t i = 1; i < lines.size(); ++i) {
      line_ = i + 1;
      std::u16string line = lines[i];
      while (!line.empty() && line.back() == u'\\' && line.front() != u'[' &&
             i + 1 < lines.size()) {
        line.pop_back();
        std::u16string next = lines[++i];
        std::size_t skip = next.find_first_not_of(u" \t");
        line += skip == std::u16string::npos ? u"" : next.substr(skip);
      }
      std::size_t start = line.find_first_not_of(u" \t");
      if (start == std::u16string::npos || line[start] == u';')
        continue;
      line = line.substr(start);
      if (line.front() == u'[') {
        auto close = line.rfind(u']');
        if (close == std::u16string::npos)
          Fail("key name without closing ']'");
        current_deleted = line.size() > 1 && line[1] == u'-';
        current = line.substr(current_deleted ? 2 : 1, close - (current_deleted ? 2 : 1));
        RegFileChange change;
        change.key = KeyOf(current);
        change.delete_key = current_deleted;
        if (current_deleted && IsHiveTop(change.key))
          Fail("[-" + change.key.Text() + "] would delete a root key or the top of a hive");
        changes.push_back(change);
        continue;
      }
      if (current.empty() || current_deleted)
        Fail("value outside a key");
      changes.push_back(ParseValue(line, current));
    }
    return changes;
  }

  KeyName KeyOf(const std::u16string& name) {
    auto ansi = win::WideToAnsi(name);
    if (!ansi)
      Fail("key name cannot be written in the ANSI code page");
    try {
      return ParseKeyName(*ansi);
    } catch (const UsageError& e) {
      Fail(e.what());
    }
    return {};
  }

 private:
  [[noreturn]] void Fail(const std::string& message) {
    throw UsageError(file_ + ":" + std::to_string(line_) + ": " + message);
  }

  std::u16string Quoted(const std::u16string& line, std::size_t* pos) {
    std::u16string text;
    ++*pos;
    while (*pos < line.size() && line[*pos] != u'"') {
      if (line[*pos] == u'\\' && *pos + 1 < line.size())
        ++*pos;
      text.push_back(line[(*pos)++]);
    }
    if (*pos >= line.size())
      Fail("unterminated string");
    ++*pos;
    return text;
  }

  static std::vector<std::uint8_t> WideBytes(std::u16string_view text, bool terminate) {
    std::vector<std::uint8_t> bytes;
    for (char16_t c : text) {
      bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
      bytes.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    if (terminate)
      bytes.insert(bytes.end(), {0, 0});
    return bytes;
  }

  unsigned long Number(const std::u16string& text, int base, unsigned long max) {
    std::string digits(text.begin(), text.end());
    std::size_t used = 0;
    unsigned long value = 0;
    try {
      value = std::stoul(digits, &used, base);
    } catch (const std::exception&) {
      used = 0;
    }
    if (digits.empty() || used != digits.size() || value > max)
      Fail("malformed number \"" + digits + "\"");
    return value;
  }

  RegFileChange ParseValue(const std::u16string& line, const std::u16string& key) {
    RegFileChange change;
    change.key = KeyOf(key);
    change.has_value = true;
    std::size_t pos = 0;
    if (line[0] == u'@') {
      pos = 1;
    } else if (line[0] == u'"') {
      change.value.name = Quoted(line, &pos);
    } else {
      Fail("expected a value name");
    }
    if (pos >= line.size() || line[pos] != u'=')
      Fail("expected '=' after the value name");
    std::u16string data = line.substr(pos + 1);
    while (!data.empty() && (data.back() == u' ' || data.back() == u'\t'))
      data.pop_back();
    if (data == u"-") {
      change.delete_value = true;
    } else if (!data.empty() && data[0] == u'"') {
      std::size_t at = 0;
      change.value.type = win::REG_SZ;
      change.value.data = WideBytes(Quoted(data, &at), true);
      if (at != data.size())
        Fail("unexpected text after the string");
    } else if (data.rfind(u"dword:", 0) == 0) {
      change.value.type = win::REG_DWORD;
      auto number = Number(data.substr(6), 16, 0xFFFFFFFFul);
      for (int i = 0; i < 4; ++i)
        change.value.data.push_back(static_cast<std::uint8_t>(number >> (8 * i)));
    } else if (data.rfind(u"hex", 0) == 0) {
      std::size_t colon = data.find(u':');
      if (colon == std::u16string::npos)
        Fail("expected ':' after hex");
      std::u16string kind = data.substr(3, colon - 3);
      change.value.type = win::REG_BINARY;
      if (!kind.empty()) {
        if (kind.size() < 3 || kind.front() != u'(' || kind.back() != u')')
          Fail("malformed hex(type)");
        change.value.type =
            static_cast<win::DWORD>(Number(kind.substr(1, kind.size() - 2), 16, 0xFFFFFFFFul));
      }
      std::u16string bytes = data.substr(colon + 1);
      std::size_t start = 0;
      while (start < bytes.size()) {
        auto end = bytes.find(u',', start);
        if (end == std::u16string::npos)
          end = bytes.size();
        std::u16string item = bytes.substr(start, end - start);
        while (!item.empty() && item.front() == u' ')
          item.erase(0, 1);
        while (!item.empty() && item.back() == u' ')
          item.pop_back();
        if (!(item.empty() && end == bytes.size()))
          change.value.data.push_back(static_cast<std::uint8_t>(Number(item, 16, 0xFF)));
        start = end + 1;
      }
      bool string_type = change.value.type == win::REG_SZ ||
                         change.value.type == win::REG_EXPAND_SZ ||
                         change.value.type == win::REG_MULTI_SZ;
      if (ansi_ && string_type) {
        std::string text(change.value.data.begin(), change.value.data.end());
        change.value.data = WideBytes(win::AnsiToWide(text), false);
      }
    } else {
      Fail("unknown kind of value data");
    }
    return change;
  }

  std::string file_;
  bool ansi_;
  std::size_t line_ = 0;
};

std::vector<std::u16string> SplitLines(const std::u16string& text) {
  std::vector<std::u16string> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    auto end = text.find(u'\n', start);
    if (end == std::u16string::npos)
      end = text.size();
    std::u16string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == u'\r')
      line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

win::LONG DeleteTree(Registry& registry, RootKey root, const KeyPath& path) {
  if (auto status = registry.OpenKey(root, path); status != win::ERROR_SUCCESS)
    return static_cast<win::LONG>(status);
  while (true) {
    machine::SubkeyEntry entry;
    auto status = registry.EnumKey(root, path, 0, &entry);
    if (status == win::ERROR_NO_MORE_ITEMS)
      break;
    if (status != win::ERROR_SUCCESS)
      return static_cast<win::LONG>(status);
    KeyPath child = path;
    child.push_back(entry.name);
    win::LONG nested = DeleteTree(registry, root, child);
    if (nested != win::ERROR_SUCCESS)
      return nested;
  }
  return static_cast<win::LONG>(registry.DeleteKey(root, path));
}

}  // namespace

win::LONG ExportRegFile(const KeyName& key, const std::string& file, bool overwrite) {
  std::error_code ec;
  if (!overwrite && std::filesystem::exists(file, ec))
    throw UsageError(file + " exists (give /y to replace it)");
  Registry& registry = Registry::Current();
  RootKey root = RootOf(key.root);
  KeyPath path = SplitPath(win::AnsiToWide(key.path));
  auto status = registry.OpenKey(root, path);
  if (status != win::ERROR_SUCCESS)
    return static_cast<win::LONG>(status);
  std::u16string text(kVersion5);
  text += u"\r\n\r\n";
  win::LONG exported = ExportKey(registry, root, path, win::AnsiToWide(key.Text()), &text);
  if (exported != win::ERROR_SUCCESS)
    return exported;
  std::string bytes = "\xFF\xFE";
  for (char16_t c : text) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out.flush())
    throw UsageError("cannot write " + file);
  return win::ERROR_SUCCESS;
}

std::vector<RegFileChange> ParseRegFile(std::string bytes, const std::string& file) {
  std::u16string text;
  bool ansi = false;
  if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') {
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
      text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                           (static_cast<unsigned char>(bytes[i + 1]) << 8)));
  } else {
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0)
      bytes.erase(0, 3);
    ansi = bytes.rfind("REGEDIT4", 0) == 0;
    auto wide =
        ansi ? std::optional<std::u16string>(win::AnsiToWide(bytes)) : win::Utf8ToWide(bytes);
    if (!wide)
      throw UsageError(file + ": neither UTF-16 nor UTF-8 text");
    text = *wide;
  }
  auto lines = SplitLines(text);
  if (lines.empty() || (lines[0] != kVersion5 && lines[0] != kVersion4))
    throw UsageError(file +
                     ":1: not a registry file (\"Windows Registry Editor Version 5.00\" "
                     "or \"REGEDIT4\" expected)");
  RegFileParser parser(file, ansi);
  return parser.Parse(lines);
}

win::LONG ImportRegFile(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in)
    throw UsageError("cannot read " + file);
  std::stringstream raw;
  raw << in.rdbuf();
  std::vector<RegFileChange> changes = ParseRegFile(raw.str(), file);

  Registry& registry = Registry::Current();
  for (const auto& change : changes) {
    const KeyName& name = change.key;
    RootKey root = RootOf(name.root);
    KeyPath path = SplitPath(win::AnsiToWide(name.path));
    std::uint32_t status = win::ERROR_SUCCESS;
    if (change.delete_key) {
      status = static_cast<std::uint32_t>(DeleteTree(registry, root, path));
      if (status == win::ERROR_FILE_NOT_FOUND)
        status = win::ERROR_SUCCESS;
    } else if (!change.has_value) {
      bool created = false;
      status = registry.CreateKey(root, path, u"", &created);
    } else if (change.delete_value) {
      status = registry.DeleteValue(root, path, change.value.name);
      if (status == win::ERROR_FILE_NOT_FOUND)
        status = win::ERROR_SUCCESS;
    } else {
      status = registry.SetValue(root, path, change.value);
    }
    if (status != win::ERROR_SUCCESS)
      return static_cast<win::LONG>(status);
  }
  return win::ERROR_SUCCESS;
}

}  // namespace winmachine
