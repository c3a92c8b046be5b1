#include "platform/res/version.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/res/resource.h"
#include "platform/res/version_node.h"
#include "platform/win/codepage.h"
#include "platform/win/error.h"
#include "platform/win/library.h"
#include "platform/win/path_resolver.h"

namespace win {
namespace {

// A loaded library, freed on destruction.
class LoadedFile {
 public:
  explicit LoadedFile(const char* file_name)
      : module_(LoadLibraryEx(file_name, nullptr, LOAD_LIBRARY_AS_DATAFILE)) {}
  ~LoadedFile() {
    if (module_)
      FreeLibrary(module_);
  }
  LoadedFile(const LoadedFile&) = delete;
  LoadedFile& operator=(const LoadedFile&) = delete;
  HMODULE module() const { return module_; }

 private:
  HMODULE module_;
};

// The version resource of a file that is no library of this system: the first well-formed
// VS_VERSIONINFO block found in its bytes (its key "VS_VERSION_INFO" in UTF-16, a 52-byte fixed
// part with its signature, and a length that stays inside the file).
std::optional<std::vector<BYTE>> VersionBlockInFile(const char* file_name) {
  auto resolved = ResolvePath(file_name);
  if (!resolved || !resolved->exists || resolved->is_directory)
    return std::nullopt;
  std::ifstream in(resolved->host, std::ios::binary);
  std::vector<BYTE> bytes;
  constexpr std::size_t kLimit = 64u << 20;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (bytes.size() > kLimit)
    return std::nullopt;
  static const std::u16string_view kKey = u"VS_VERSION_INFO";
  std::vector<BYTE> key;
  for (char16_t c : kKey) {
    key.push_back(static_cast<BYTE>(c));
    key.push_back(static_cast<BYTE>(c >> 8));
  }
  key.insert(key.end(), {0, 0});
  for (auto it = bytes.begin();
       (it = std::search(it, bytes.end(), key.begin(), key.end())) != bytes.end(); ++it) {
    std::size_t at = static_cast<std::size_t>(it - bytes.begin());
    if (at < 6 || (at - 6) % 4 != 0) {
      continue;
    }
    std::size_t start = at - 6;
    std::size_t length = static_cast<std::size_t>(bytes[start] | (bytes[start + 1] << 8));
    std::size_t value_length = static_cast<std::size_t>(bytes[start + 2] | (bytes[start + 3] << 8));
    std::size_t fixed = start + ((6 + key.size() + 3) & ~std::size_t{3});
    if (value_length != sizeof(VS_FIXEDFILEINFO) || length > bytes.size() - start ||
        fixed + sizeof(VS_FIXEDFILEINFO) > start + length)
      continue;
    DWORD signature =
        static_cast<DWORD>(bytes[fixed] | (bytes[fixed + 1] << 8) | (bytes[fixed + 2] << 16) |
                           (static_cast<DWORD>(bytes[fixed + 3]) << 24));
    if (signature == 0xFEEF04BD)
      return std::vector<BYTE>(bytes.begin() + start, bytes.begin() + start + length);
  }
  return std::nullopt;
}

// The version resource of a file, with the last error set when there is none.
std::optional<std::vector<BYTE>> VersionResource(const char* file_name) {
  if (!file_name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return std::nullopt;
  }
  LoadedFile file(file_name);
  if (!file.module()) {
    DWORD error = GetLastError();
    if (error == ERROR_BAD_EXE_FORMAT) {
      if (auto block = VersionBlockInFile(file_name))
        return block;
    }
    SetLastError(error == ERROR_MOD_NOT_FOUND    ? ERROR_FILE_NOT_FOUND
                 : error == ERROR_BAD_EXE_FORMAT ? ERROR_RESOURCE_DATA_NOT_FOUND
                                                 : error);
    return std::nullopt;
  }
  HRSRC resource = FindResource(file.module(), MAKEINTRESOURCE(1), RT_VERSION);
  if (!resource)
    return std::nullopt;
  const auto* data = static_cast<const BYTE*>(LockResource(LoadResource(file.module(), resource)));
  return std::vector<BYTE>(data, data + SizeofResource(file.module(), resource));
}

bool KeyEquals(const std::u16string& key, std::string_view name) {
  if (key.size() != name.size())
    return false;
  for (std::size_t i = 0; i < key.size(); ++i) {
    char16_t a = key[i];
    char16_t b = static_cast<unsigned char>(name[i]);
    auto up = [](char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - u'a' + u'A') : c; };
    if (up(a) != up(b))
      return false;
  }
  return true;
}

}  // namespace

DWORD GetFileVersionInfoSize(const char* file_name, DWORD* handle) {
  if (handle)
    *handle = 0;
  auto resource = VersionResource(file_name);
  if (!resource)
    return 0;
  // Room behind the resource for the ANSI forms of its texts.
  return static_cast<DWORD>(resource->size() * 2);
}

BOOL GetFileVersionInfo(const char* file_name, DWORD, DWORD length, void* data) {
  if (!data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto resource = VersionResource(file_name);
  if (!resource)
    return FALSE;
  std::memset(data, 0, length);
  std::memcpy(data, resource->data(), std::min<std::size_t>(length, resource->size()));
  if (length >= 2 && length < resource->size()) {
    // A cut copy says how much of it is there.
    auto* bytes = static_cast<BYTE*>(data);
    bytes[0] = static_cast<BYTE>(length);
    bytes[1] = static_cast<BYTE>(length >> 8);
  }
  return TRUE;
}

BOOL VerQueryValue(const void* block, const char* sub_block, void** buffer, UINT* length) {
  if (!block || !sub_block || !buffer || !length) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *buffer = nullptr;
  *length = 0;
  const auto* bytes = static_cast<const BYTE*>(block);
  std::size_t total = VersionWordAt(bytes, 0);
  auto node = ReadVersionNode(bytes, 0, total);
  if (!node)
    return FALSE;
  std::string_view path = sub_block;
  while (!path.empty()) {
    std::size_t start = path.find_first_not_of('\\');
    if (start == std::string_view::npos)
      break;
    path.remove_prefix(start);
    std::size_t slash = path.find('\\');
    std::string_view name = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash);
    std::optional<VersionNode> found;
    for (std::size_t at = node->children; at + 6 <= node->end;) {
      auto child = ReadVersionNode(bytes, at, node->end);
      if (!child)
        return FALSE;
      if (KeyEquals(child->key, name)) {
        found = child;
        break;
      }
      at = AlignVersionOffset(child->end);
    }
    if (!found) {
      SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
      return FALSE;
    }
    node = found;
  }
  auto* base = const_cast<BYTE*>(bytes);
  if (node->type == 1 && node->value_length > 0) {
    // Text: converted into the room behind the resource.
    BYTE* ansi = base + total + node->value / 2;
    std::size_t count = node->value_bytes / 2;
    for (std::size_t i = 0; i < count; ++i) {
      char16_t c = VersionWordAt(bytes, node->value + 2 * i);
      ansi[i] = static_cast<BYTE>(WideCharToAnsi(c).value_or('?'));
    }
    *buffer = ansi;
    *length = static_cast<UINT>(count);
    return TRUE;
  }
  *buffer = base + node->value;
  *length = static_cast<UINT>(node->value_bytes);
  return TRUE;
}

}  // namespace win
