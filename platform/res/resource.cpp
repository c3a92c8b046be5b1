#include "platform/res/resource.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/res/resource_table.h"
#include "platform/win/codepage.h"
#include "platform/win/error.h"
#include "platform/win/library.h"

namespace win {
namespace {

const ResourceTable* TableOf(HMODULE module) {
  void* library = HostLibraryHandle(module);
  if (!library) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  auto function = reinterpret_cast<ResourceTableFunction>(dlsym(library, kResourceTableExport));
  if (!function) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  return function();
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto up = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; };
           return up(x) == up(y);
         });
}

// A number (MAKEINTRESOURCE or "#123") or a text.
struct Key {
  WORD id = 0;
  std::string_view name;
};

Key KeyOf(const char* text) {
  if (IS_INTRESOURCE(text))
    return {static_cast<WORD>(reinterpret_cast<ULONG_PTR>(text)), {}};
  if (text[0] == '#') {
    unsigned long value = 0;
    for (const char* c = text + 1; *c; ++c) {
      if (*c < '0' || *c > '9' || value > 0xFFFF)
        return {0, text};
      value = value * 10 + static_cast<unsigned long>(*c - '0');
    }
    if (value <= 0xFFFF)
      return {static_cast<WORD>(value), {}};
  }
  return {0, text};
}

bool Matches(const Key& key, WORD id, const char* name) {
  if (key.id)
    return id == key.id;
  return name && EqualsNoCase(key.name, name);
}

}  // namespace

HRSRC FindResourceEx(HMODULE module, const char* type, const char* name, WORD language) {
  if (!type || !name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const ResourceTable* table = TableOf(module);
  if (!table)
    return nullptr;
  Key type_key = KeyOf(type);
  Key name_key = KeyOf(name);
  bool type_found = false;
  const ResourceEntry* fallback = nullptr;
  for (std::size_t i = 0; i < table->count; ++i) {
    const ResourceEntry& entry = table->entries[i];
    if (!Matches(type_key, entry.type_id, entry.type_name))
      continue;
    type_found = true;
    if (!Matches(name_key, entry.name_id, entry.name))
      continue;
    if (language == 0 || entry.language == language)
      return reinterpret_cast<HRSRC>(const_cast<ResourceEntry*>(&entry));
    if (!fallback)
      fallback = &entry;
  }
  if (fallback)
    return reinterpret_cast<HRSRC>(const_cast<ResourceEntry*>(fallback));
  SetLastError(type_found ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
  return nullptr;
}

HRSRC FindResource(HMODULE module, const char* name, const char* type) {
  return FindResourceEx(module, type, name, 0);
}

HGLOBAL LoadResource(HMODULE, HRSRC resource) {
  if (!resource) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return const_cast<unsigned char*>(reinterpret_cast<const ResourceEntry*>(resource)->data);
}

void* LockResource(HGLOBAL data) {
  return data;
}

DWORD SizeofResource(HMODULE, HRSRC resource) {
  if (!resource) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return reinterpret_cast<const ResourceEntry*>(resource)->size;
}

BOOL FreeResource(HGLOBAL) {
  return FALSE;
}

std::optional<std::string> LoadResourceBytes(HMODULE module, const char* name, const char* type) {
  HRSRC resource = FindResource(module, name, type);
  if (!resource)
    return std::nullopt;
  const auto* data = static_cast<const char*>(LockResource(LoadResource(module, resource)));
  return std::string(data, SizeofResource(module, resource));
}

std::optional<std::string> LoadStringText(HINSTANCE instance, UINT id) {
  HRSRC block =
      FindResource(instance, MAKEINTRESOURCE(static_cast<WORD>((id >> 4) + 1)), RT_STRING);
  if (!block || id > 0xFFFF)
    return std::nullopt;
  const auto* data = static_cast<const unsigned char*>(LockResource(LoadResource(instance, block)));
  DWORD size = SizeofResource(instance, block);
  std::size_t at = 0;
  for (UINT index = 0; index <= (id & 15); ++index) {
    if (at + 2 > size)
      return std::nullopt;
    std::size_t length = data[at] | (data[at + 1] << 8);
    at += 2;
    if (at + 2 * length > size)
      return std::nullopt;
    if (index == (id & 15)) {
      if (length == 0)
        return std::nullopt;
      std::string text;
      for (std::size_t i = 0; i < length; ++i) {
        auto c = static_cast<char16_t>(data[at + 2 * i] | (data[at + 2 * i + 1] << 8));
        text.push_back(WideCharToAnsi(c).value_or('?'));
      }
      return text;
    }
    at += 2 * length;
  }
  return std::nullopt;
}

int LoadString(HINSTANCE instance, UINT id, char* buffer, int buffer_size) {
  if (!buffer || buffer_size <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto text = LoadStringText(instance, id);
  if (!text) {
    buffer[0] = '\0';
    return 0;
  }
  std::size_t count =
      std::min<std::size_t>(text->size(), static_cast<std::size_t>(buffer_size - 1));
  std::memcpy(buffer, text->data(), count);
  buffer[count] = '\0';
  return static_cast<int>(count);
}

}  // namespace win
