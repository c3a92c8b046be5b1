// The format of shortcut (".lnk") files, "lnk0": the file's data as any file's, then the
// shortcut's properties with their paths mapped for the destination, little-endian:
//   16-bit program flag (1), target path, working folder, arguments and icon path (each a
//   storage text: a length counting the terminating zero, then the text and the zero), icon
//   index (4, signed).
// A shortcut that cannot be loaded stores flag 0, four texts "DummyData" and index 0. Applying
// rewrites the new shortcut through the applying path map, so that it points to where its
// target landed; a storage that keeps files on the live machine stores no properties, and
// applying then fixes up the shortcut from its own source properties.
#ifndef ENGINE_FILES_SHORTCUT_FILE_FORMAT_H_
#define ENGINE_FILES_SHORTCUT_FILE_FORMAT_H_

#include "engine/files/file_format.h"

class ShortcutFile;

class ShortcutFileFormat : public FileFormat {
 public:
  static constexpr std::uint32_t kShortcutTag = MakeFileFormatTag("lnk0");

  bool NeedsCapability3() const override;
  // Files with the extension "lnk", case ignored.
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

  // The two steps on an open shortcut object, shared with the Internet shortcut format. Storing
  // fails (after a complete placeholder) when the shortcut cannot be loaded.
  bool StoreShortcut(Status* status,
                     ShortcutFile& shortcut,
                     const FileKYV& record,
                     const PathMapPtr& path_map,
                     Storage& storage);
  // Writes the file, then sets its properties. A shortcut whose target is missing is kept with a
  // warning, or deleted (false, status error 0) while bad shortcuts are skipped.
  bool ApplyShortcut(Status* status,
                     ShortcutFile& shortcut,
                     const FileKYV& record,
                     const PathMapPtr& path_map,
                     Storage& storage);

 private:
  // The properties read behind the file's streams.
  bool ApplyStoredShortcut(Status& status,
                           ShortcutFile& shortcut,
                           const PathMapPtr& path_map,
                           Storage& storage);
  // The shortcut applied in place still names the source's paths: map them.
  bool FixUpShortcut(Status& status,
                     ShortcutFile& shortcut,
                     const PathMapPtr& path_map,
                     Storage& storage);
};

#endif  // ENGINE_FILES_SHORTCUT_FILE_FORMAT_H_
