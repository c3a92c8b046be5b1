#include "platform/mfc/stdio_file.h"

#include <string>
#include <vector>

#include "platform/mfc/exception.h"

namespace mfc {

CStdioFile::CStdioFile(std::string_view file_name, win::UINT open_flags) {
  CFileException error;
  if (!Open(file_name, open_flags, &error))
    throw error;
}

bool CStdioFile::Open(std::string_view file_name, win::UINT open_flags, CFileException* error) {
  text_ = !(open_flags & typeBinary);
  return CFile::Open(file_name, open_flags, error);
}

win::UINT CStdioFile::Read(void* buffer, win::UINT count) {
  if (!text_)
    return CFile::Read(buffer, count);
  auto* out = static_cast<char*>(buffer);
  win::UINT done = 0;
  std::vector<char> raw;
  while (done < count) {
    raw.resize(count - done);
    win::UINT got = CFile::Read(raw.data(), static_cast<win::UINT>(raw.size()));
    if (got == 0)
      break;
    for (win::UINT i = 0; i < got; ++i) {
      if (raw[i] != '\r') {
        out[done++] = raw[i];
        continue;
      }
      if (i + 1 < got) {
        if (raw[i + 1] != '\n')
          out[done++] = '\r';
        continue;
      }
      // A CR at the end of what was read: look at the next byte.
      char next;
      if (CFile::Read(&next, 1) == 1) {
        if (next == '\n') {
          out[done++] = '\n';
          continue;
        }
        CFile::Seek(-1, current);
      }
      out[done++] = '\r';
    }
  }
  return done;
}

void CStdioFile::Write(const void* buffer, win::UINT count) {
  if (!text_) {
    CFile::Write(buffer, count);
    return;
  }
  std::string converted;
  converted.reserve(count + count / 16);
  const auto* in = static_cast<const char*>(buffer);
  for (win::UINT i = 0; i < count; ++i) {
    if (in[i] == '\n')
      converted.push_back('\r');
    converted.push_back(in[i]);
  }
  CFile::Write(converted.data(), static_cast<win::UINT>(converted.size()));
}

bool CStdioFile::ReadString(std::string& line) {
  line.clear();
  bool any = false;
  char chunk[256];
  for (;;) {
    win::UINT got = CFile::Read(chunk, sizeof chunk);
    if (got == 0)
      return any;
    any = true;
    std::string_view got_text(chunk, got);
    std::size_t end = got_text.find('\n');
    if (end == std::string_view::npos) {
      line.append(got_text);
      continue;
    }
    line.append(got_text.substr(0, end));
    if (end + 1 < got)
      CFile::Seek(-static_cast<win::LONGLONG>(got - end - 1), current);
    if (text_ && !line.empty() && line.back() == '\r')
      line.pop_back();
    return true;
  }
}

void CStdioFile::WriteString(std::string_view text) {
  Write(text.data(), static_cast<win::UINT>(text.size()));
}

}  // namespace mfc
