// CStdioFile: a CFile that, in text mode (the default unless typeBinary is given), reads CR LF as
// LF and writes LF as CR LF, and reads and writes lines.
#ifndef PLATFORM_MFC_STDIO_FILE_H_
#define PLATFORM_MFC_STDIO_FILE_H_

#include "platform/mfc/file.h"

namespace mfc {

class CStdioFile : public CFile {
 public:
  CStdioFile() = default;
  // Opens or throws CFileException.
  CStdioFile(std::string_view file_name, win::UINT open_flags);

  bool Open(std::string_view file_name,
            win::UINT open_flags,
            CFileException* error = nullptr) override;
  win::UINT Read(void* buffer, win::UINT count) override;
  void Write(const void* buffer, win::UINT count) override;

  // The next line without its line end; false at the end of the file with nothing read.
  bool ReadString(std::string& line);
  // Writes the text; each LF becomes CR LF in text mode. No line end is added.
  void WriteString(std::string_view text);

 private:
  bool text_ = true;
};

}  // namespace mfc

#endif  // PLATFORM_MFC_STDIO_FILE_H_
