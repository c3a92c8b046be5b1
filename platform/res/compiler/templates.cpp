#include "platform/res/compiler/templates.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>

#include "platform/res/compiler/version_block.h"

namespace vrnlrc {
namespace {

struct Line {
  std::string where;
  std::string keyword;
  std::istringstream words;
};

// The lines of a description without comments and blank lines.
class Reader {
 public:
  explicit Reader(const std::filesystem::path& path) : path_(path), in_(path, std::ios::binary) {
    if (!in_)
      throw std::runtime_error(path.string() + ": cannot be read");
  }

  bool Next(std::string* keyword, std::istringstream* words) {
    std::string line;
    while (std::getline(in_, line)) {
      ++number_;
      if (!line.empty() && line.back() == '\r')
        line.pop_back();
      words->clear();
      words->str(line);
      if ((*words >> *keyword) && (*keyword)[0] != '#')
        return true;
    }
    return false;
  }

  std::string Where() const { return path_.string() + ":" + std::to_string(number_); }
  [[noreturn]] void Fail(const std::string& what) const {
    throw std::runtime_error(Where() + ": " + what);
  }

 private:
  std::filesystem::path path_;
  std::ifstream in_;
  int number_ = 0;
};

unsigned long Number(Reader& reader, std::istringstream& words, unsigned long limit) {
  std::string text;
  if (!(words >> text))
    reader.Fail("a number is missing");
  char* end = nullptr;
  bool negative = text[0] == '-';
  unsigned long value = std::strtoul(text.c_str() + negative, &end, 0);
  if (*end || value > limit)
    reader.Fail("\"" + text + "\" is not a number in range");
  return negative ? static_cast<unsigned long>(-static_cast<long>(value)) : value;
}

std::string Rest(std::istringstream& words) {
  std::string text;
  std::getline(words >> std::ws, text);
  return text;
}

void AppendDword(std::vector<unsigned char>* data, unsigned long value) {
  AppendWord(data, static_cast<std::uint16_t>(value));
  AppendWord(data, static_cast<std::uint16_t>(value >> 16));
}

void AppendText(std::vector<unsigned char>* data, const std::string& ansi) {
  for (char16_t c : AnsiToUtf16(ansi))
    AppendWord(data, c);
  AppendWord(data, 0);
}

void AlignDword(std::vector<unsigned char>* data) {
  while (data->size() % 4)
    data->push_back(0);
}

struct Control {
  unsigned long id, style, exstyle;
  long x, y, cx, cy;
  std::string class_name, text;
};

}  // namespace

std::string Unescape(const std::string& text, const std::string& where) {
  std::string result;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      result.push_back(text[i]);
      continue;
    }
    if (++i >= text.size())
      throw std::runtime_error(where + ": escape at the end of the line");
    switch (text[i]) {
      case 'n':
        result.push_back('\n');
        break;
      case 'r':
        result.push_back('\r');
        break;
      case 't':
        result.push_back('\t');
        break;
      case '\\':
        result.push_back('\\');
        break;
      case 'x': {
        if (i + 2 >= text.size())
          throw std::runtime_error(where + ": short \\x escape");
        std::string hex = text.substr(i + 1, 2);
        char* end = nullptr;
        long value = std::strtol(hex.c_str(), &end, 16);
        if (hex.size() != 2 || *end)
          throw std::runtime_error(where + ": bad \\x escape");
        result.push_back(static_cast<char>(value));
        i += 2;
        break;
      }
      default:
        throw std::runtime_error(where + ": unknown escape \\" + text[i]);
    }
  }
  return result;
}

std::vector<unsigned char> BuildDialog(const std::filesystem::path& path) {
  Reader reader(path);
  unsigned long style = 0, exstyle = 0;
  long box[4] = {};
  std::string caption, face;
  std::optional<unsigned long> points;
  std::vector<Control> controls;
  std::string keyword;
  std::istringstream words;
  while (reader.Next(&keyword, &words)) {
    if (keyword == "SIZE") {
      for (long& v : box)
        v = static_cast<long>(Number(reader, words, 0xFFFFFFFF));
    } else if (keyword == "STYLE") {
      style = Number(reader, words, 0xFFFFFFFF);
    } else if (keyword == "EXSTYLE") {
      exstyle = Number(reader, words, 0xFFFFFFFF);
    } else if (keyword == "CAPTION") {
      caption = Rest(words);
    } else if (keyword == "FONT") {
      points = Number(reader, words, 0xFFFF);
      face = Rest(words);
    } else if (keyword == "CONTROL") {
      Control c;
      c.id = Number(reader, words, 0xFFFF);
      if (!(words >> c.class_name))
        reader.Fail("a control needs a class");
      c.style = Number(reader, words, 0xFFFFFFFF);
      c.x = static_cast<long>(Number(reader, words, 0xFFFFFFFF));
      c.y = static_cast<long>(Number(reader, words, 0xFFFFFFFF));
      c.cx = static_cast<long>(Number(reader, words, 0xFFFFFFFF));
      c.cy = static_cast<long>(Number(reader, words, 0xFFFFFFFF));
      c.exstyle = Number(reader, words, 0xFFFFFFFF);
      c.text = Unescape(Rest(words), reader.Where());
      controls.push_back(c);
    } else {
      reader.Fail("unknown keyword \"" + keyword + "\"");
    }
  }
  constexpr unsigned long kSetFont = 0x40;
  if (points)
    style |= kSetFont;
  std::vector<unsigned char> data;
  AppendDword(&data, style);
  AppendDword(&data, exstyle);
  AppendWord(&data, static_cast<std::uint16_t>(controls.size()));
  for (long v : box)
    AppendWord(&data, static_cast<std::uint16_t>(v));
  AppendWord(&data, 0);  // no menu
  AppendWord(&data, 0);  // the default class
  AppendText(&data, caption);
  if (style & kSetFont) {
    AppendWord(&data, static_cast<std::uint16_t>(points.value_or(8)));
    AppendText(&data, face);
  }
  static const std::map<std::string, std::uint16_t> atoms = {
      {"BUTTON", 0x80},  {"EDIT", 0x81},      {"STATIC", 0x82},
      {"LISTBOX", 0x83}, {"SCROLLBAR", 0x84}, {"COMBOBOX", 0x85}};
  for (const Control& c : controls) {
    AlignDword(&data);
    AppendDword(&data, c.style);
    AppendDword(&data, c.exstyle);
    for (long v : {c.x, c.y, c.cx, c.cy})
      AppendWord(&data, static_cast<std::uint16_t>(v));
    AppendWord(&data, static_cast<std::uint16_t>(c.id));
    std::string upper = c.class_name;
    for (char& ch : upper)
      ch = static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch);
    if (auto atom = atoms.find(upper); atom != atoms.end()) {
      AppendWord(&data, 0xFFFF);
      AppendWord(&data, atom->second);
    } else {
      AppendText(&data, c.class_name);
    }
    if (c.text.size() > 1 && c.text[0] == '#' &&
        c.text.find_first_not_of("0123456789", 1) == std::string::npos) {
      AppendWord(&data, 0xFFFF);
      AppendWord(&data, static_cast<std::uint16_t>(std::stoul(c.text.substr(1))));
    } else {
      AppendText(&data, c.text);
    }
    AppendWord(&data, 0);  // no creation data
  }
  return data;
}

namespace {

struct MenuItem {
  std::uint16_t flags = 0;
  std::uint16_t id = 0;
  std::string text;
  bool popup = false;
  std::vector<MenuItem> children;
};

std::uint16_t MenuFlags(std::istringstream& words, std::string* text) {
  static const std::map<std::string, std::uint16_t> names = {
      {"GRAYED", 0x1}, {"INACTIVE", 0x2}, {"CHECKED", 0x8}, {"MENUBREAK", 0x40}};
  std::uint16_t flags = 0;
  for (;;) {
    std::streampos at = words.tellg();
    std::string word;
    if (!(words >> word))
      break;
    auto found = names.find(word);
    if (found == names.end()) {
      words.clear();
      words.seekg(at);
      break;
    }
    flags |= found->second;
  }
  *text = Rest(words);
  return flags;
}

// Items up to END (or the end of the file at the top level).
std::vector<MenuItem> MenuItems(Reader& reader, bool nested) {
  std::vector<MenuItem> items;
  std::string keyword;
  std::istringstream words;
  while (reader.Next(&keyword, &words)) {
    MenuItem item;
    if (keyword == "END") {
      if (!nested)
        reader.Fail("END without POPUP");
      return items;
    }
    if (keyword == "POPUP") {
      item.popup = true;
      item.flags = MenuFlags(words, &item.text);
      item.children = MenuItems(reader, true);
    } else if (keyword == "MENUITEM") {
      item.id = static_cast<std::uint16_t>(Number(reader, words, 0xFFFF));
      item.flags = MenuFlags(words, &item.text);
    } else if (keyword != "SEPARATOR") {
      reader.Fail("unknown keyword \"" + keyword + "\"");
    }
    items.push_back(std::move(item));
  }
  if (nested)
    reader.Fail("POPUP without END");
  return items;
}

void AppendMenu(std::vector<unsigned char>* data, const std::vector<MenuItem>& items) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    const MenuItem& item = items[i];
    std::uint16_t flags = item.flags;
    if (item.popup)
      flags |= 0x10;
    if (i + 1 == items.size())
      flags |= 0x80;
    AppendWord(data, flags);
    if (!item.popup)
      AppendWord(data, item.id);
    AppendText(data, item.text);
    if (item.popup)
      AppendMenu(data, item.children);
  }
}

}  // namespace

std::vector<unsigned char> BuildMenu(const std::filesystem::path& path) {
  Reader reader(path);
  std::vector<MenuItem> items = MenuItems(reader, false);
  std::vector<unsigned char> data;
  AppendWord(&data, 0);  // version
  AppendWord(&data, 0);  // header size
  AppendMenu(&data, items);
  return data;
}

std::vector<unsigned char> BuildAccelerators(const std::filesystem::path& path) {
  static const std::map<std::string, std::uint16_t> keys = {
      {"BACK", 0x08},  {"TAB", 0x09},   {"RETURN", 0x0D}, {"ESCAPE", 0x1B}, {"SPACE", 0x20},
      {"PRIOR", 0x21}, {"NEXT", 0x22},  {"END", 0x23},    {"HOME", 0x24},   {"LEFT", 0x25},
      {"UP", 0x26},    {"RIGHT", 0x27}, {"DOWN", 0x28},   {"INSERT", 0x2D}, {"DELETE", 0x2E}};
  static const std::map<std::string, std::uint16_t> options = {
      {"VIRTKEY", 0x01}, {"NOINVERT", 0x02}, {"SHIFT", 0x04}, {"CONTROL", 0x08}, {"ALT", 0x10}};
  Reader reader(path);
  struct Entry {
    std::uint16_t flags, key, id;
  };
  std::vector<Entry> entries;
  std::string key;
  std::istringstream words;
  while (reader.Next(&key, &words)) {
    Entry entry{0, 0, static_cast<std::uint16_t>(Number(reader, words, 0xFFFF))};
    std::string option;
    while (words >> option) {
      auto found = options.find(option);
      if (found == options.end())
        reader.Fail("unknown option \"" + option + "\"");
      entry.flags |= found->second;
    }
    if (auto named = keys.find(key); named != keys.end()) {
      entry.key = named->second;
      entry.flags |= 0x01;
    } else if (key.size() >= 2 && key[0] == 'F' &&
               key.find_first_not_of("0123456789", 1) == std::string::npos) {
      unsigned long n = std::stoul(key.substr(1));
      if (n < 1 || n > 24)
        reader.Fail("function keys are F1 to F24");
      entry.key = static_cast<std::uint16_t>(0x70 + n - 1);
      entry.flags |= 0x01;
    } else if (key.size() == 1) {
      char c = key[0];
      if ((entry.flags & 0x01) && c >= 'a' && c <= 'z')
        c = static_cast<char>(c - 'a' + 'A');
      entry.key = static_cast<unsigned char>(c);
    } else {
      std::istringstream number(key);
      entry.key = static_cast<std::uint16_t>(Number(reader, number, 0xFFFF));
    }
    entries.push_back(entry);
  }
  std::vector<unsigned char> data;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    AppendWord(&data,
               static_cast<std::uint16_t>(entries[i].flags | (i + 1 == entries.size() ? 0x80 : 0)));
    AppendWord(&data, entries[i].key);
    AppendWord(&data, entries[i].id);
    AppendWord(&data, 0);
  }
  return data;
}

}  // namespace vrnlrc
