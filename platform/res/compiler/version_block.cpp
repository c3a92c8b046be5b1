#include "platform/res/compiler/version_block.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "platform/win/codepage.h"

namespace vrnlrc {
namespace {

struct Description {
  std::uint16_t file_version[4] = {};
  std::uint16_t product_version[4] = {};
  std::uint32_t file_type = 2;  // VFT_DLL
  std::vector<std::pair<std::uint16_t, std::uint16_t>> translations;
  std::vector<std::pair<std::string, std::string>> values;
};

void AppendDword(std::vector<unsigned char>* data, std::uint32_t value) {
  AppendWord(data, static_cast<std::uint16_t>(value));
  AppendWord(data, static_cast<std::uint16_t>(value >> 16));
}

void Pad(std::vector<unsigned char>* data) {
  while (data->size() % 4)
    data->push_back(0);
}

void AppendText(std::vector<unsigned char>* data, const std::u16string& text) {
  for (char16_t c : text)
    AppendWord(data, c);
  AppendWord(data, 0);
}

// One node: length, value length, type, key, padding, value, padding, children.
std::vector<unsigned char> Node(const std::u16string& key,
                                std::uint16_t value_length,
                                std::uint16_t type,
                                const std::vector<unsigned char>& value,
                                const std::vector<std::vector<unsigned char>>& children) {
  std::vector<unsigned char> node(6, 0);
  AppendText(&node, key);
  Pad(&node);
  node.insert(node.end(), value.begin(), value.end());
  for (const auto& child : children) {
    Pad(&node);
    node.insert(node.end(), child.begin(), child.end());
  }
  auto length = static_cast<std::uint16_t>(node.size());
  node[0] = static_cast<unsigned char>(length);
  node[1] = static_cast<unsigned char>(length >> 8);
  node[2] = static_cast<unsigned char>(value_length);
  node[3] = static_cast<unsigned char>(value_length >> 8);
  node[4] = static_cast<unsigned char>(type);
  node[5] = static_cast<unsigned char>(type >> 8);
  return node;
}

void ParseVersion(std::istringstream& words, std::uint16_t* parts, const std::string& where) {
  std::string text;
  words >> text;
  std::istringstream dotted(text);
  for (int i = 0; i < 4; ++i) {
    unsigned long part = 0;
    if (!(dotted >> part) || part > 0xFFFF || (i < 3 && dotted.get() != '.'))
      throw std::runtime_error(where + ": a version is four numbers a.b.c.d");
    parts[i] = static_cast<std::uint16_t>(part);
  }
}

Description Read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    throw std::runtime_error(path.string() + ": cannot be read");
  Description description;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    std::string where = path.string() + ":" + std::to_string(number);
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    std::istringstream words(line);
    std::string keyword;
    if (!(words >> keyword) || keyword[0] == '#')
      continue;
    if (keyword == "FILEVERSION") {
      ParseVersion(words, description.file_version, where);
    } else if (keyword == "PRODUCTVERSION") {
      ParseVersion(words, description.product_version, where);
    } else if (keyword == "FILETYPE") {
      std::string type;
      words >> type;
      if (type != "app" && type != "dll")
        throw std::runtime_error(where + ": FILETYPE is app or dll");
      description.file_type = type == "app" ? 1 : 2;
    } else if (keyword == "TRANSLATION") {
      unsigned long language = 0, code_page = 0;
      if (!(words >> std::hex >> language >> std::dec >> code_page) || language > 0xFFFF ||
          code_page > 0xFFFF)
        throw std::runtime_error(where + ": TRANSLATION <hex language> <code page>");
      description.translations.emplace_back(language, code_page);
    } else if (keyword == "VALUE") {
      std::string name;
      words >> name;
      std::string text;
      std::getline(words >> std::ws, text);
      if (name.empty())
        throw std::runtime_error(where + ": VALUE <name> <text>");
      description.values.emplace_back(name, text);
    } else {
      throw std::runtime_error(where + ": unknown keyword \"" + keyword + "\"");
    }
  }
  if (description.translations.empty())
    description.translations.emplace_back(0x0409, 1252);
  return description;
}

}  // namespace

std::u16string AnsiToUtf16(std::string_view text) {
  return win::AnsiToWide(text);
}

void AppendWord(std::vector<unsigned char>* data, std::uint16_t word) {
  data->push_back(static_cast<unsigned char>(word));
  data->push_back(static_cast<unsigned char>(word >> 8));
}

std::vector<unsigned char> BuildVersionBlock(const std::filesystem::path& path) {
  Description d = Read(path);
  std::vector<unsigned char> fixed;
  AppendDword(&fixed, 0xFEEF04BD);  // signature
  AppendDword(&fixed, 0x00010000);  // structure version
  AppendDword(&fixed, static_cast<std::uint32_t>(d.file_version[0]) << 16 | d.file_version[1]);
  AppendDword(&fixed, static_cast<std::uint32_t>(d.file_version[2]) << 16 | d.file_version[3]);
  AppendDword(&fixed,
              static_cast<std::uint32_t>(d.product_version[0]) << 16 | d.product_version[1]);
  AppendDword(&fixed,
              static_cast<std::uint32_t>(d.product_version[2]) << 16 | d.product_version[3]);
  AppendDword(&fixed, 0x3F);     // flags mask
  AppendDword(&fixed, 0);        // flags
  AppendDword(&fixed, 0x40004);  // VOS_NT_WINDOWS32
  AppendDword(&fixed, d.file_type);
  AppendDword(&fixed, 0);  // subtype
  AppendDword(&fixed, 0);  // date, high
  AppendDword(&fixed, 0);  // date, low

  std::vector<std::vector<unsigned char>> tables;
  for (const auto& [language, code_page] : d.translations) {
    std::vector<std::vector<unsigned char>> strings;
    for (const auto& [name, text] : d.values) {
      std::u16string wide = AnsiToUtf16(text);
      std::vector<unsigned char> value;
      AppendText(&value, wide);
      strings.push_back(
          Node(AnsiToUtf16(name), static_cast<std::uint16_t>(wide.size() + 1), 1, value, {}));
    }
    char key[9];
    std::snprintf(key, sizeof key, "%04x%04x", language, code_page);
    tables.push_back(Node(AnsiToUtf16(key), 0, 1, {}, strings));
  }
  std::vector<unsigned char> pairs;
  for (const auto& [language, code_page] : d.translations) {
    AppendWord(&pairs, language);
    AppendWord(&pairs, code_page);
  }
  auto translation = Node(u"Translation", static_cast<std::uint16_t>(pairs.size()), 0, pairs, {});
  auto var_info = Node(u"VarFileInfo", 0, 1, {}, {translation});
  auto string_info = Node(u"StringFileInfo", 0, 1, {}, tables);
  return Node(u"VS_VERSION_INFO", static_cast<std::uint16_t>(fixed.size()), 0, fixed,
              {string_info, var_info});
}

}  // namespace vrnlrc
