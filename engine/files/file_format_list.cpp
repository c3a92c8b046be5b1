/*
 * Builds the ordered list of file formats and picks the one that handles a record. The constructor
 * puts the two shortcut formats first, then turns each usable part of the option text into an
 * uncompressed format. Select walks the list in that order, so an earlier format wins over a later
 * one.
 */
#include "engine/files/file_format_list.h"

#include <algorithm>

#include "engine/files/known_file_format.h"
#include "engine/files/shortcut_file_format.h"
#include "engine/files/url_shortcut_file_format.h"
#include "engine/request/option_names.h"
#include "engine/request/options_manager.h"
#include "engine/storage/file_kyv.h"
#include "shared/errors/string_utility.h"
#include "shared/paths/file_path.h"

// The list is allocated once and not deleted, so references to its formats stay valid through
// process exit. Without an options manager the list is built from empty text.
FileFormatList& FileFormatList::GetInstance() {
  static FileFormatList* list = [] {
    OptionsManager* options = OptionsManager::GetInstance();
    return new FileFormatList(options ? options->GetStringOption(option_names::kUncompressableList)
                                      : std::string());
  }();
  return *list;
}

FileFormatList::FileFormatList(const std::string& uncompressable) {
  formats_.push_back(std::make_unique<ShortcutFileFormat>());
  formats_.push_back(std::make_unique<URLShortcutFileFormat>());
  std::size_t start = 0;
  // The comparison with <= lets a last part that is empty pass through too. "zip||gz" gives "zip",
  // an empty part that is skipped, and "gz"; start then becomes 8, past the size of 7, and the
  // loop ends.
  while (start <= uncompressable.size()) {
    std::size_t bar = uncompressable.find('|', start);
    if (bar == std::string::npos)
      bar = uncompressable.size();
    // The text after the last dot of "." + part: "tar.gz" gives "gz".
    const std::string extension = StringUtility::ToLower(
        FilePath("." + uncompressable.substr(start, bar - start)).GetExtension());
    start = bar + 1;
    if (extension.empty())
      continue;
    const FileKYV sample("x." + extension, KYV::kValue, FileKYV::kFile);
    // The sample is tried on the formats added so far, so a repeated extension adds nothing.
    const bool handled = std::any_of(formats_.begin(), formats_.end(),
                                     [&](const auto& format) { return format->Matches(sample); });
    if (!handled)
      formats_.push_back(std::make_unique<KnownFileFormat>(extension, true, false));
  }
}

FileFormatList::~FileFormatList() = default;

FileFormat& FileFormatList::Select(const FileKYV& record) {
  if (!record.HasFlags(KYV::kValue))
    return folder_format_;
  for (const auto& format : formats_) {
    if (format->Matches(record))
      return *format;
  }
  return default_format_;
}

FileFormat& SelectFileFormat(const FileKYV& record) {
  return FileFormatList::GetInstance().Select(record);
}
