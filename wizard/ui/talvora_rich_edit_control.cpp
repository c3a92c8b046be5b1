/*
 * Feeds rich text to the control by streaming: StreamIn calls ReadSource repeatedly with the
 * address of a StreamSource until a call delivers no bytes. Both methods keep that source on their
 * own stack, which works because StreamIn returns only after the last callback, and then compare
 * the bytes taken with the source's size.
 */
#include "wizard/ui/talvora_rich_edit_control.h"

#include <algorithm>
#include <cstring>

#include "platform/mfc/exception.h"
#include "platform/mfc/file.h"

namespace {

// What the stream callback reads from.
struct StreamSource {
  enum Kind : int { kFile = 0, kString = 1 };
  int kind;
  int position;  // the string's read position
  mfc::CFile* file;
  const std::string* text;
};

win::DWORD ReadSource(win::DWORD_PTR cookie, win::BYTE* buffer, win::LONG count, win::LONG* read) {
  auto* source = reinterpret_cast<StreamSource*>(cookie);
  *read = 0;
  if (source->kind == StreamSource::kFile) {
    // An exception must not travel through the control's code. A failed read ends the stream as if
    // no data were left.
    try {
      *read = static_cast<win::LONG>(source->file->Read(buffer, static_cast<win::UINT>(count)));
    } catch (const mfc::CFileException&) {
      *read = 0;
    }
    return 0;
  }
  // A 10-byte text read 4 bytes at a time yields 4, 4, 2 and then 0, which ends the stream.
  auto left = static_cast<win::LONG>(source->text->size()) - source->position;
  *read = std::max<win::LONG>(0, std::min(count, left));
  std::memcpy(buffer, source->text->data() + source->position, static_cast<std::size_t>(*read));
  source->position += *read;
  return 0;
}

}  // namespace

bool TalvoraRichEditControl::StreamInText(const std::string& rich_text) {
  StreamSource source{StreamSource::kString, 0, nullptr, &rich_text};
  win::EDITSTREAM stream{reinterpret_cast<win::DWORD_PTR>(&source), 0, ReadSource};
  return StreamIn(static_cast<int>(win::SF_RTF), stream) == static_cast<long>(rich_text.size());
}

bool TalvoraRichEditControl::StreamInFile(const std::string& path) {
  mfc::CFile file;
  // Denying writers keeps the file's length from changing between GetLength and the last read.
  if (!file.Open(path, mfc::CFile::modeRead | mfc::CFile::shareDenyWrite | mfc::CFile::typeBinary))
    return false;
  try {
    win::ULONGLONG length = file.GetLength();
    StreamSource source{StreamSource::kFile, 0, &file, nullptr};
    win::EDITSTREAM stream{reinterpret_cast<win::DWORD_PTR>(&source), 0, ReadSource};
    return static_cast<win::ULONGLONG>(StreamIn(static_cast<int>(win::SF_RTF), stream)) == length;
  } catch (const mfc::CFileException&) {
    return false;
  }
}
