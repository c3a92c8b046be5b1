// The format of Internet shortcut (".url") files, "url0": stored and applied as shortcuts, their
// paths mapped the same way; on Windows 9x a stored one is applied as a plain file. Applying
// never restores attributes.
#ifndef ENGINE_FILES_URL_SHORTCUT_FILE_FORMAT_H_
#define ENGINE_FILES_URL_SHORTCUT_FILE_FORMAT_H_

#include "engine/files/shortcut_file_format.h"

class URLShortcutFileFormat : public ShortcutFileFormat {
 public:
  static constexpr std::uint32_t kURLShortcutTag = MakeFileFormatTag("url0");

  bool RestoresAttributes() const override;
  // Files with the extension "url", case ignored.
  bool Matches(const FileKYV& record) const override;
  std::uint32_t GetFormatTag() const override;
  bool Apply(Status* status,
             const FilePath& destination,
             const FileKYV& record,
             const PathMapPtr& path_map,
             Storage& storage) override;
  bool Store(Status* status,
             const FilePath& source,
             const FileKYV& record,
             const PathMapPtr& path_map,
             Storage& storage) override;
};

#endif  // ENGINE_FILES_URL_SHORTCUT_FILE_FORMAT_H_
