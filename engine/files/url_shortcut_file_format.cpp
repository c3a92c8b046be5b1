/*
 * Recognises a record by its extension and wraps the file in a URLShortcutFile, which
 * ApplyShortcut or StoreShortcut then works on together with the path map.
 */
#include "engine/files/url_shortcut_file_format.h"

#include "engine/storage/file_kyv.h"
#include "shared/errors/string_utility.h"
#include "shared/files/url_shortcut_file.h"
#include "shared/time/system_information.h"

bool URLShortcutFileFormat::RestoresAttributes() const {
  return false;
}

bool URLShortcutFileFormat::Matches(const FileKYV& record) const {
  // CompareNoCase gives 0 for equal texts, so "URL" and "Url" match; the extension is compared
  // without a leading dot.
  return StringUtility::CompareNoCase(record.GetExtension(), "url") == 0;
}

std::uint32_t URLShortcutFileFormat::GetFormatTag() const {
  return kURLShortcutTag;
}

bool URLShortcutFileFormat::Apply(Status* status,
                                  const FilePath& destination,
                                  const FileKYV& record,
                                  const PathMapPtr& path_map,
                                  Storage& storage) {
  // Tested before the URLShortcutFile is made, so the plain path never builds one and leaves the
  // path map unused. Store has no such test and takes the shortcut path on every system.
  if (!SystemInformation::Instance().IsWindowsNT())
    return ApplyData(status, destination, record, storage);
  URLShortcutFile shortcut(destination, false);
  return ApplyShortcut(status, shortcut, record, path_map, storage);
}

bool URLShortcutFileFormat::Store(Status* status,
                                  const FilePath& source,
                                  const FileKYV& record,
                                  const PathMapPtr& path_map,
                                  Storage& storage) {
  URLShortcutFile shortcut(source, true);
  return StoreShortcut(status, shortcut, record, path_map, storage);
}
