#include "platform/machine/hive_text.h"

#include <charconv>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include "platform/machine/codepage.h"

namespace machine {
namespace {

constexpr std::string_view kSignature = "WINE REGISTRY Version 2";
constexpr std::string_view kRelativeTo = ";; All keys relative to ";

void AppendHex(std::string& out, unsigned value, int digits) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%0*x", digits, value);
  out += buffer;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

std::uint32_t ParseHexNumber(LineReader& in, std::size_t max_digits, const char* what) {
  std::uint32_t value = 0;
  std::size_t digits = 0;
  while (digits < max_digits && HexDigit(in.Peek()) >= 0) {
    value = value * 16 + static_cast<std::uint32_t>(HexDigit(in.Peek()));
    ++in.pos;
    ++digits;
  }
  if (digits == 0)
    throw std::invalid_argument(std::string("expected hexadecimal digits in ") + what);
  return value;
}

void Expect(LineReader& in, std::string_view token) {
  if (in.text.substr(in.pos, token.size()) != token)
    throw std::invalid_argument("expected '" + std::string(token) + "'");
  in.pos += token.size();
}

bool Accept(LineReader& in, std::string_view token) {
  if (in.text.substr(in.pos, token.size()) != token)
    return false;
  in.pos += token.size();
  return true;
}

std::vector<std::uint8_t> WideBytes(std::u16string_view text, bool terminate) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve((text.size() + 1) * 2);
  for (char16_t c : text) {
    bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  if (terminate) {
    bytes.push_back(0);
    bytes.push_back(0);
  }
  return bytes;
}

// The text of string-typed data written as a quoted string: whole UTF-16 units ending in a null.
bool StringForm(const RegValue& value, std::u16string* text) {
  if (value.type != 1 && value.type != 2 && value.type != 7)
    return false;
  const auto& data = value.data;
  if (data.size() < 2 || data.size() % 2 != 0 || data[data.size() - 1] != 0 ||
      data[data.size() - 2] != 0)
    return false;
  text->clear();
  for (std::size_t i = 0; i + 2 < data.size(); i += 2)
    text->push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  return true;
}

void SkipSpaces(std::string_view text, std::size_t& pos) {
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t'))
    ++pos;
}

std::string Trimmed(std::string_view text) {
  std::size_t begin = 0;
  SkipSpaces(text, begin);
  std::size_t end = text.size();
  while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t'))
    --end;
  return std::string(text.substr(begin, end - begin));
}

FileTime UnixToFileTime(std::uint64_t seconds) {
  return kUnixEpochFileTime + seconds * 10000000ULL;
}

void WriteKeyEntry(std::string& out, const RegKey& key, const KeyPath& path, bool is_root) {
  if (!is_root || !key.values().empty() || !key.class_name().empty() || !key.options().empty()) {
    FileTime time = key.modified();
    std::uint64_t unix_time =
        time > kUnixEpochFileTime ? (time - kUnixEpochFileTime) / 10000000 : 0;
    out += "\n[";
    out += FormatKeyPath(path);
    out += "] ";
    out += std::to_string(unix_time);
    out += "\n#time=";
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%llx", static_cast<unsigned long long>(time));
    out += buffer;
    out += '\n';
    if (!key.class_name().empty())
      out += "#class=" + QuoteText(key.class_name()) + "\n";
    for (const auto& option : key.options()) {
      out += option;
      // A line ending in a backslash continues onto the next: a doubled one and an empty line
      // read back as the one backslash the option ends in.
      if (!option.empty() && option.back() == '\\')
        out += "\\\n";
      out += '\n';
    }
    for (const auto& value : key.values())
      out += FormatValue(value, true) + '\n';
  }
}

// Every key in depth-first order, parents before their subkeys, without recursion.
void WriteTree(std::string& out, const RegKey& root) {
  struct Level {
    const RegKey* key;
    std::size_t next = 0;
  };
  KeyPath path;
  std::vector<Level> stack{{&root}};
  WriteKeyEntry(out, root, path, true);
  while (!stack.empty()) {
    Level& level = stack.back();
    if (level.next == level.key->subkey_count()) {
      stack.pop_back();
      if (!path.empty())
        path.pop_back();
      continue;
    }
    const RegKey& sub = level.key->subkey(level.next++);
    path.push_back(sub.name());
    WriteKeyEntry(out, sub, path, false);
    stack.push_back({&sub});
  }
}

}  // namespace

void LineReader::SkipSpaces() {
  machine::SkipSpaces(text, pos);
}

std::string EscapeText(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    switch (c) {
      case u'\\':
        out += "\\\\";
        continue;
      case u'"':
        out += "\\\"";
        continue;
      case u'\n':
        out += "\\n";
        continue;
      case u'\r':
        out += "\\r";
        continue;
      case u'\t':
        out += "\\t";
        continue;
      case u'\0':
        // A digit after "\0" would read as an octal escape.
        if (i + 1 < text.size() && text[i + 1] >= u'0' && text[i + 1] <= u'7')
          out += "\\x0000";
        else
          out += "\\0";
        continue;
      default:
        break;
    }
    if (c < 0x20 || c >= 0x7F || c == u']') {
      out += "\\x";
      AppendHex(out, c, 4);
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string QuoteText(std::u16string_view text) {
  std::string out(1, '"');
  out += EscapeText(text);
  out += '"';
  return out;
}

std::string FormatKeyPath(const KeyPath& path) {
  std::string out;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (i)
      out += "\\\\";
    out += EscapeText(path[i]);
  }
  return out;
}

std::string FormatValue(const RegValue& value, bool wrap) {
  std::string out = value.name.empty() ? "@" : QuoteText(value.name);
  out += '=';
  std::u16string text;
  if (StringForm(value, &text)) {
    if (value.type == 2)
      out += "str(2):";
    else if (value.type == 7)
      out += "str(7):";
    out += QuoteText(text);
    return out;
  }
  if (value.type == 4 && value.data.size() == 4) {
    const auto& d = value.data;
    out += "dword:";
    AppendHex(out, d[0] | (d[1] << 8) | (d[2] << 16) | (static_cast<unsigned>(d[3]) << 24), 8);
    return out;
  }
  if (value.type == 3) {
    out += "hex:";
  } else {
    out += "hex(";
    AppendHex(out, value.type, 1);
    out += "):";
  }
  std::size_t line_length = out.size();
  for (std::size_t i = 0; i < value.data.size(); ++i) {
    AppendHex(out, value.data[i], 2);
    line_length += 2;
    if (i + 1 == value.data.size())
      break;
    out += ',';
    ++line_length;
    if (wrap && line_length > 76) {
      out += "\\\n  ";
      line_length = 2;
    }
  }
  return out;
}

std::u16string ParseEscaped(LineReader& in, char stop) {
  std::u16string out;
  while (!in.AtEnd() && in.Peek() != stop) {
    char c = in.text[in.pos++];
    auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80) {
      std::size_t start = in.pos - 1;
      while (!in.AtEnd() && static_cast<unsigned char>(in.Peek()) >= 0x80)
        ++in.pos;
      auto wide = Utf8ToWide(in.text.substr(start, in.pos - start));
      if (!wide)
        throw std::invalid_argument("text is neither ASCII nor UTF-8");
      out += *wide;
      continue;
    }
    if (c != '\\') {
      out.push_back(static_cast<char16_t>(byte));
      continue;
    }
    if (in.AtEnd())
      throw std::invalid_argument("escape at the end of the line");
    char e = in.text[in.pos++];
    switch (e) {
      case '\\':
      case '"':
      case '[':
      case ']':
        out.push_back(static_cast<char16_t>(e));
        break;
      case 'n':
        out.push_back(u'\n');
        break;
      case 'r':
        out.push_back(u'\r');
        break;
      case 't':
        out.push_back(u'\t');
        break;
      case 'a':
        out.push_back(u'\a');
        break;
      case 'b':
        out.push_back(u'\b');
        break;
      case 'e':
        out.push_back(static_cast<char16_t>(27));
        break;
      case 'f':
        out.push_back(u'\f');
        break;
      case 'v':
        out.push_back(u'\v');
        break;
      case 'x':
        out.push_back(static_cast<char16_t>(ParseHexNumber(in, 4, "an \\x escape")));
        break;
      default:
        if (e >= '0' && e <= '7') {
          unsigned value = static_cast<unsigned>(e - '0');
          for (int i = 0; i < 2 && in.Peek() >= '0' && in.Peek() <= '7'; ++i)
            value = value * 8 + static_cast<unsigned>(in.text[in.pos++] - '0');
          out.push_back(static_cast<char16_t>(value));
          break;
        }
        throw std::invalid_argument(std::string("unknown escape \\") + e);
    }
  }
  return out;
}

std::u16string ParseQuoted(LineReader& in) {
  Expect(in, "\"");
  auto text = ParseEscaped(in, '"');
  if (in.AtEnd())
    throw std::invalid_argument("unterminated string");
  ++in.pos;
  return text;
}

KeyPath ParseBracketPath(LineReader& in) {
  Expect(in, "[");
  auto text = ParseEscaped(in, ']');
  if (in.AtEnd())
    throw std::invalid_argument("key name without closing ']'");
  ++in.pos;
  KeyPath path;
  std::size_t start = 0;
  while (start <= text.size() && !text.empty()) {
    auto end = text.find(u'\\', start);
    if (end == std::u16string::npos)
      end = text.size();
    if (end == start)
      throw std::invalid_argument("empty key name in a path");
    path.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return path;
}

RegValue ParseValueLine(LineReader& in) {
  RegValue value;
  if (in.Peek() == '@')
    ++in.pos;
  else
    value.name = ParseQuoted(in);
  in.SkipSpaces();
  Expect(in, "=");
  in.SkipSpaces();
  if (in.Peek() == '"') {
    value.type = 1;
    value.data = WideBytes(ParseQuoted(in), true);
  } else if (Accept(in, "str(")) {
    value.type = ParseHexNumber(in, 8, "a value type");
    Expect(in, "):");
    value.data = WideBytes(ParseQuoted(in), true);
  } else if (Accept(in, "dword:")) {
    value.type = 4;
    std::uint32_t number = ParseHexNumber(in, 8, "a dword");
    value.data = {static_cast<std::uint8_t>(number), static_cast<std::uint8_t>(number >> 8),
                  static_cast<std::uint8_t>(number >> 16), static_cast<std::uint8_t>(number >> 24)};
  } else if (Accept(in, "hex")) {
    value.type = 3;
    if (Accept(in, "(")) {
      value.type = ParseHexNumber(in, 8, "a value type");
      Expect(in, ")");
    }
    Expect(in, ":");
    in.SkipSpaces();
    while (HexDigit(in.Peek()) >= 0) {
      value.data.push_back(static_cast<std::uint8_t>(ParseHexNumber(in, 2, "binary data")));
      in.SkipSpaces();
      if (!Accept(in, ","))
        break;
      in.SkipSpaces();
    }
  } else {
    throw std::invalid_argument("unknown kind of value data");
  }
  in.SkipSpaces();
  if (!in.AtEnd())
    throw std::invalid_argument("unexpected text after the value data");
  return value;
}

std::unique_ptr<RegKey> ParseHive(std::string_view text,
                                  const std::string& file,
                                  HiveHeader* header) {
  auto root = std::make_unique<RegKey>(u"");
  HiveHeader read_header;
  read_header.arch.clear();
  RegKey* current = nullptr;
  std::size_t pos = 0;
  std::size_t line_number = 0;
  bool first = true;
  auto fail = [&](std::size_t line, const std::string& message) {
    throw HiveFormatError(file + ":" + std::to_string(line) + ": " + message);
  };

  while (pos < text.size()) {
    // One logical line: physical lines joined where a line ends with a backslash.
    std::size_t start_line = line_number + 1;
    std::string line;
    while (true) {
      auto end = text.find('\n', pos);
      bool complete = end != std::string_view::npos;
      if (!complete)
        end = text.size();
      auto physical = text.substr(pos, end - pos);
      pos = complete ? end + 1 : end;
      ++line_number;
      if (!physical.empty() && physical.back() == '\r')
        physical.remove_suffix(1);
      std::string piece = line.empty() ? std::string(physical) : Trimmed(physical);
      bool continues = !piece.empty() && piece.back() == '\\' && piece.front() != ';' &&
                       (line.empty() ? piece.front() != '[' : true);
      if (continues) {
        piece.pop_back();
        line += piece;
        if (pos >= text.size())
          fail(line_number, "the file ends inside a continued line");
        continue;
      }
      line += piece;
      break;
    }

    if (first) {
      if (line != kSignature)
        fail(start_line,
             "not a registry hive (the first line must be \"WINE REGISTRY Version 2\")");
      first = false;
      continue;
    }
    std::string_view view = line;
    std::size_t indent = 0;
    SkipSpaces(view, indent);
    view.remove_prefix(indent);
    if (view.empty())
      continue;
    try {
      if (view.front() == ';') {
        if (view.substr(0, kRelativeTo.size()) == kRelativeTo)
          read_header.relative_to = Trimmed(view.substr(kRelativeTo.size()));
        continue;
      }
      if (view.front() == '#') {
        if (!current) {
          if (view.substr(0, 6) == "#arch=")
            read_header.arch = Trimmed(view.substr(6));
          continue;
        }
        if (view.substr(0, 6) == "#time=") {
          LineReader in{view, 6};
          std::uint64_t time = 0;
          std::size_t digits = 0;
          while (HexDigit(in.Peek()) >= 0 && digits < 16) {
            time = time * 16 + static_cast<std::uint64_t>(HexDigit(in.Peek()));
            ++in.pos;
            ++digits;
          }
          in.SkipSpaces();
          if (digits == 0 || !in.AtEnd())
            throw std::invalid_argument("malformed #time");
          current->set_modified(time);
        } else if (view.substr(0, 7) == "#class=") {
          LineReader in{view, 7};
          current->set_class_name(ParseQuoted(in));
          in.SkipSpaces();
          if (!in.AtEnd())
            throw std::invalid_argument("unexpected text after the class");
        } else {
          // Carriage returns left at its end (a line ended "\r\r\n") are the line's ending, which
          // the hive is written without.
          std::string_view option = view;
          while (option.back() == '\r')
            option.remove_suffix(1);
          current->options().emplace_back(option);
        }
        continue;
      }
      if (view.front() == '[') {
        LineReader in{view, 0};
        auto path = ParseBracketPath(in);
        if (path.size() > kMaxKeyDepth)
          throw std::invalid_argument("key more than " + std::to_string(kMaxKeyDepth) +
                                      " levels deep");
        in.SkipSpaces();
        std::uint64_t seconds = 0;
        if (!in.AtEnd()) {
          auto rest = view.substr(in.pos);
          auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), seconds);
          if (ec != std::errc() || end != rest.data() + rest.size())
            throw std::invalid_argument("malformed time after the key name");
        }
        FileTime time = UnixToFileTime(seconds);
        current = root.get();
        for (const auto& part : path) {
          bool created = false;
          current = &current->AddSubkey(part, time, &created);
        }
        if (!path.empty())
          current->set_modified(time);
        continue;
      }
      if (view.front() == '"' || view.front() == '@') {
        if (!current)
          throw std::invalid_argument("value before any key");
        LineReader in{view, 0};
        current->SetValue(ParseValueLine(in));
        continue;
      }
      throw std::invalid_argument("unexpected text");
    } catch (const std::invalid_argument& e) {
      fail(start_line, e.what());
    }
  }
  if (first)
    fail(1, "empty file (the first line must be \"WINE REGISTRY Version 2\")");
  if (header)
    *header = read_header;
  return root;
}

std::string WriteHive(const RegKey& root, const HiveHeader& header) {
  std::string out(kSignature);
  out += '\n';
  out += kRelativeTo;
  out += header.relative_to;
  out += '\n';
  if (!header.arch.empty())
    out += "\n#arch=" + header.arch + "\n";
  WriteTree(out, root);
  return out;
}

}  // namespace machine
