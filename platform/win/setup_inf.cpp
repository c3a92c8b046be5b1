#include "platform/win/setup_inf.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>

#include "platform/win/error.h"
#include "platform/win/file_name.h"
#include "platform/win/inf_text.h"
#include "platform/win/machine_info.h"
#include "platform/win/path_resolver.h"

namespace win {
namespace {

struct InfFile {
  explicit InfFile(std::string_view text) : text(text) {}
  InfText text;
  std::map<DWORD, std::string> directories;  // the caller's directory ids
};

InfFile* FileOf(HINF inf) {
  return inf && inf != INVALID_HANDLE_VALUE ? static_cast<InfFile*>(inf) : nullptr;
}

const InfText::Line* LineOf(const INFCONTEXT* context) {
  InfFile* file = context ? FileOf(context->Inf) : nullptr;
  if (!file || context->Section >= file->text.SectionCount())
    return nullptr;
  const auto& lines = file->text.SectionAt(context->Section);
  return context->Line < lines.size() ? &lines[context->Line] : nullptr;
}

// Copies `text` with its NUL: a null buffer only asks for the size.
BOOL CopyOut(const std::string& text, char* buffer, DWORD size, DWORD* required_size) {
  DWORD needed = static_cast<DWORD>(text.size() + 1);
  if (required_size)
    *required_size = needed;
  if (!buffer)
    return TRUE;
  if (size < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(buffer, text.c_str(), needed);
  return TRUE;
}

}  // namespace

HINF SetupOpenInfFile(const char* file_name, const char*, DWORD, UINT* error_line) {
  if (error_line)
    *error_line = 0;
  auto resolved = ResolveExistingPath(file_name);
  if (!resolved)
    return INVALID_HANDLE_VALUE;
  if (resolved->is_directory) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  std::ifstream in(resolved->host, std::ios::binary);
  if (!in) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return new InfFile(text);
}

void SetupCloseInfFile(HINF inf) {
  delete FileOf(inf);
}

BOOL SetupFindFirstLine(HINF inf, const char* section, const char* key, INFCONTEXT* context) {
  InfFile* file = FileOf(inf);
  if (!file || !section || !context) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto index = file->text.SectionIndex(section);
  if (!index) {
    SetLastError(ERROR_SECTION_NOT_FOUND);
    return FALSE;
  }
  INFCONTEXT start{inf, inf, static_cast<UINT>(*index), 0};
  if (key)
    return SetupFindNextMatchLine(&start, key, context);
  if (file->text.SectionAt(*index).empty()) {
    SetLastError(ERROR_LINE_NOT_FOUND);
    return FALSE;
  }
  *context = start;
  return TRUE;
}

BOOL SetupFindNextLine(const INFCONTEXT* context_in, INFCONTEXT* context_out) {
  if (!LineOf(context_in) || !context_out) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  INFCONTEXT next = *context_in;
  ++next.Line;
  if (!LineOf(&next)) {
    SetLastError(ERROR_LINE_NOT_FOUND);
    return FALSE;
  }
  *context_out = next;
  return TRUE;
}

// Searches from the context's line on, that line included.
BOOL SetupFindNextMatchLine(const INFCONTEXT* context_in,
                            const char* key,
                            INFCONTEXT* context_out) {
  InfFile* file = context_in ? FileOf(context_in->Inf) : nullptr;
  if (!file || context_in->Section >= file->text.SectionCount() || !context_out) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!key)
    return SetupFindNextLine(context_in, context_out);
  const auto& lines = file->text.SectionAt(context_in->Section);
  for (UINT i = context_in->Line; i < lines.size(); ++i) {
    if (lines[i].key && FoldName(*lines[i].key) == FoldName(key)) {
      *context_out = *context_in;
      context_out->Line = i;
      return TRUE;
    }
  }
  SetLastError(ERROR_LINE_NOT_FOUND);
  return FALSE;
}

BOOL SetupGetLineText(const INFCONTEXT* context,
                      HINF inf,
                      const char* section,
                      const char* key,
                      char* buffer,
                      DWORD size,
                      DWORD* required_size) {
  INFCONTEXT found{};
  if (!context) {
    if (!SetupFindFirstLine(inf, section, key, &found))
      return FALSE;
    context = &found;
  }
  const InfText::Line* line = LineOf(context);
  if (!line) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return CopyOut(line->Text(), buffer, size, required_size);
}

BOOL SetupGetStringField(const INFCONTEXT* context,
                         DWORD index,
                         char* buffer,
                         DWORD size,
                         DWORD* required_size) {
  const InfText::Line* line = LineOf(context);
  if (!line || index > line->fields.size()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::string empty;
  const std::string& text = index == 0 ? (line->key ? *line->key : empty) : line->fields[index - 1];
  return CopyOut(text, buffer, size, required_size);
}

DWORD SetupGetFieldCount(const INFCONTEXT* context) {
  const InfText::Line* line = LineOf(context);
  return line ? static_cast<DWORD>(line->fields.size()) : 0;
}

BOOL SetupSetDirectoryId(HINF inf, DWORD id, const char* path) {
  InfFile* file = FileOf(inf);
  if (!file || id < DIRID_USER || id == DIRID_ABSOLUTE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (path)
    file->directories[id] = path;
  else
    file->directories.erase(id);
  return TRUE;
}

namespace setup_internal {

const InfText* TextOf(HINF inf) {
  InfFile* file = FileOf(inf);
  return file ? &file->text : nullptr;
}

std::optional<std::string> DirectoryPath(HINF inf, DWORD id) {
  InfFile* file = FileOf(inf);
  if (!file)
    return std::nullopt;
  switch (id) {
    case DIRID_WINDOWS:
      return WindowsDirectoryPath();
    case DIRID_SYSTEM:
      return SystemDirectoryPath();
    case DIRID_DRIVERS:
      return SystemDirectoryPath() + "\\drivers";
    case DIRID_INF:
      return WindowsDirectoryPath() + "\\inf";
    case DIRID_BOOT:
      return WindowsDirectoryPath().substr(0, 2) + "\\";
  }
  auto found = file->directories.find(id);
  if (found == file->directories.end())
    return std::nullopt;
  return found->second;
}

}  // namespace setup_internal
}  // namespace win
