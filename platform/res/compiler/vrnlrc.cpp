// vrnlrc: the resource compiler. Reads a resource manifest and writes the C++ source of the
// library's resource table.
//
// Manifest lines (paths relative to the manifest; '#' starts a comment line):
//   strings <file>              number-and-text lines, Windows-1252 (escapes \n \r \t \\ \xHH)
//   resource <type> <id> <file> the file's bytes; a type is a number, a standard name (BITMAP,
//                               ICON, CURSOR, MENU, DIALOG, ACCELERATORS, RCDATA, HTML) or any
//                               other name ("TEXT", "REGISTRY", "COLORREF", "RTF" ...)
//   dialog <id> <file>          a dialog template (control texts take the escapes above),
//                               menu <id> <file> a menu, accelerators <id> <file> an
//                               accelerator table (descriptions: templates.h)
//   version <file>              the version block: FILEVERSION a.b.c.d, PRODUCTVERSION a.b.c.d,
//                               FILETYPE app|dll, TRANSLATION <language> <code page>,
//                               VALUE <name> <text>
//
// usage: vrnlrc <manifest> <output.cpp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/res/compiler/templates.h"
#include "platform/res/compiler/version_block.h"

namespace {

struct Resource {
  std::uint16_t type_id = 0;
  std::string type_name;
  std::uint16_t name_id = 0;
  std::string name;
  std::vector<unsigned char> data;
};

[[noreturn]] void Fail(const std::string& where, const std::string& what) {
  throw std::runtime_error(where + ": " + what);
}

std::vector<unsigned char> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    Fail(path.string(), "cannot be read");
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::optional<unsigned long> Number(const std::string& text) {
  if (text.empty())
    return std::nullopt;
  char* end = nullptr;
  unsigned long value = std::strtoul(text.c_str(), &end, 0);
  if (*end || value > 0xFFFF)
    return std::nullopt;
  return value;
}

std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

void SetType(const std::string& text, Resource* resource) {
  static const std::map<std::string, std::uint16_t> standard = {
      {"CURSOR", 1}, {"BITMAP", 2},       {"ICON", 3},    {"MENU", 4},     {"DIALOG", 5},
      {"STRING", 6}, {"ACCELERATORS", 9}, {"RCDATA", 10}, {"VERSION", 16}, {"HTML", 23}};
  if (auto number = Number(text)) {
    resource->type_id = static_cast<std::uint16_t>(*number);
  } else if (auto found = standard.find(Upper(text)); found != standard.end()) {
    resource->type_id = found->second;
  } else {
    resource->type_name = Upper(text);
  }
}

// Strings go in blocks of 16 (block n + 1 holds the strings 16n to 16n + 15), each a 16-bit
// length and the UTF-16 characters.
void AddStrings(const std::filesystem::path& path, std::vector<Resource>* resources) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    Fail(path.string(), "cannot be read");
  std::map<unsigned, std::u16string> strings;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    std::string where = path.string() + ":" + std::to_string(number);
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#')
      continue;
    std::size_t end = line.find_first_of(" \t", start);
    auto id = Number(line.substr(start, end - start));
    if (!id)
      Fail(where, "a string number from 0 to 65535 must start the line");
    std::string text;
    if (end != std::string::npos) {
      std::size_t text_start = line.find_first_not_of(" \t", end);
      if (text_start != std::string::npos)
        text = line.substr(text_start);
    }
    if (!strings
             .emplace(static_cast<unsigned>(*id),
                      vrnlrc::AnsiToUtf16(vrnlrc::Unescape(text, where)))
             .second)
      Fail(where, "string " + std::to_string(*id) + " is defined twice");
  }
  std::map<unsigned, std::vector<std::u16string>> blocks;
  for (const auto& [id, text] : strings) {
    auto& block = blocks[id / 16];
    block.resize(16);
    block[id % 16] = text;
  }
  for (const auto& [block_number, texts] : blocks) {
    Resource resource;
    resource.type_id = 6;
    resource.name_id = static_cast<std::uint16_t>(block_number + 1);
    for (const std::u16string& text : texts) {
      vrnlrc::AppendWord(&resource.data, static_cast<std::uint16_t>(text.size()));
      for (char16_t c : text)
        vrnlrc::AppendWord(&resource.data, c);
    }
    resources->push_back(std::move(resource));
  }
}

std::vector<Resource> ReadManifest(const std::filesystem::path& manifest) {
  std::ifstream in(manifest);
  if (!in)
    Fail(manifest.string(), "cannot be read");
  std::filesystem::path folder = manifest.parent_path();
  std::vector<Resource> resources;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    std::string where = manifest.string() + ":" + std::to_string(number);
    std::istringstream words(line);
    std::string keyword;
    if (!(words >> keyword) || keyword[0] == '#')
      continue;
    if (keyword == "strings") {
      std::string file;
      if (!(words >> file))
        Fail(where, "strings needs a file");
      AddStrings(folder / file, &resources);
    } else if (keyword == "resource") {
      std::string type, id, file;
      if (!(words >> type >> id >> file))
        Fail(where, "resource needs a type, an id and a file");
      Resource resource;
      SetType(type, &resource);
      if (auto numeric = Number(id))
        resource.name_id = static_cast<std::uint16_t>(*numeric);
      else
        resource.name = Upper(id);
      resource.data = ReadBytes(folder / file);
      resources.push_back(std::move(resource));
    } else if (keyword == "dialog" || keyword == "menu" || keyword == "accelerators") {
      std::string id, file;
      if (!(words >> id >> file))
        Fail(where, keyword + " needs an id and a file");
      Resource resource;
      resource.type_id = keyword == "dialog" ? 5 : keyword == "menu" ? 4 : 9;
      if (auto numeric = Number(id))
        resource.name_id = static_cast<std::uint16_t>(*numeric);
      else
        resource.name = Upper(id);
      resource.data = keyword == "dialog" ? vrnlrc::BuildDialog(folder / file)
                      : keyword == "menu" ? vrnlrc::BuildMenu(folder / file)
                                          : vrnlrc::BuildAccelerators(folder / file);
      resources.push_back(std::move(resource));
    } else if (keyword == "version") {
      std::string file;
      if (!(words >> file))
        Fail(where, "version needs a file");
      Resource resource;
      resource.type_id = 16;
      resource.name_id = 1;
      resource.data = vrnlrc::BuildVersionBlock(folder / file);
      resources.push_back(std::move(resource));
    } else {
      Fail(where, "unknown keyword \"" + keyword + "\"");
    }
  }
  return resources;
}

std::string Quoted(const std::string& text) {
  return text.empty() ? "nullptr" : "\"" + text + "\"";
}

void WriteSource(const std::vector<Resource>& resources, const std::filesystem::path& output) {
  std::ostringstream out;
  out << "// Generated by vrnlrc; do not edit.\n"
         "#include \"platform/res/resource_table.h\"\n\nnamespace {\n\n";
  for (std::size_t i = 0; i < resources.size(); ++i) {
    out << "const unsigned char kData" << i << "[] = {";
    const auto& data = resources[i].data;
    for (std::size_t j = 0; j < data.size(); ++j)
      out << (j % 24 == 0 ? "\n    " : "") << static_cast<unsigned>(data[j]) << ",";
    if (data.empty())
      out << "0";
    out << "};\n";
  }
  out << "\nconst win::ResourceEntry kEntries[] = {\n";
  for (std::size_t i = 0; i < resources.size(); ++i) {
    const Resource& r = resources[i];
    out << "    {" << r.type_id << ", " << Quoted(r.type_name) << ", " << r.name_id << ", "
        << Quoted(r.name) << ", 0x0409, kData" << i << ", " << r.data.size() << "},\n";
  }
  if (resources.empty())
    out << "    {0, nullptr, 0, nullptr, 0, nullptr, 0},\n";
  out << "};\n\n}  // namespace\n\n"
         "extern \"C\" __attribute__((visibility(\"default\"))) const win::ResourceTable*\n"
         "VrnlResourceTable() {\n"
         "  static const win::ResourceTable table{kEntries, "
      << resources.size() << "};\n  return &table;\n}\n";
  std::string text = out.str();
  std::ifstream existing(output, std::ios::binary);
  std::string old{std::istreambuf_iterator<char>(existing), std::istreambuf_iterator<char>()};
  if (old == text)
    return;
  std::ofstream file(output, std::ios::binary);
  file << text;
  if (!file)
    Fail(output.string(), "cannot be written");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: vrnlrc <manifest> <output.cpp>\n");
    return 2;
  }
  try {
    WriteSource(ReadManifest(argv[1]), argv[2]);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "vrnlrc: %s\n", error.what());
    return 1;
  }
  return 0;
}
