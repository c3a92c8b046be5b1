// TemplateFileMedia: the file of a template. Its first 128 bytes are a header record, written on
// opening for writing and checked on opening for reading, before any archive is attached.
#ifndef ENGINE_REQUEST_TEMPLATE_FILE_MEDIA_H_
#define ENGINE_REQUEST_TEMPLATE_FILE_MEDIA_H_

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/mfc/file.h"

class TemplateFileMedia : public mfc::CFile {
 public:
  static constexpr std::size_t kHeaderSize = 128;
  static constexpr std::uint32_t kVersion = 0x00030000;
  static constexpr std::uint32_t kNewestReadableVersion = 0x00030001;

  // The header holds both banners, version kVersion and no flags.
  TemplateFileMedia();

  // Opening for writing writes the header. Opening for reading reads it and refuses a file that
  // is empty, has another banner, a version outside kVersion..kNewestReadableVersion or any flag
  // (cause generic, system error 13).
  bool Open(std::string_view file_name,
            win::UINT open_flags,
            mfc::CFileException* error = nullptr) override;

  std::uint32_t GetVersion() const;
  void SetVersion(std::uint32_t version);
  bool TestFlag(std::uint32_t flag) const;
  void SetFlag(std::uint32_t flag, bool on);
  const std::array<std::uint8_t, kHeaderSize>& GetHeader() const { return header_; }

 private:
  bool IsAcceptable(win::UINT read) const;
  std::uint32_t GetWord(std::size_t offset) const;
  void SetWord(std::size_t offset, std::uint32_t value);

  std::array<std::uint8_t, kHeaderSize> header_{};
};

#endif  // ENGINE_REQUEST_TEMPLATE_FILE_MEDIA_H_
