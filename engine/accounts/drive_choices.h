// The destination letters the wizard may offer for one source drive: the existing drives (network
// ones only when network choices are offered), the letters the map already hands out and, for a
// network drive, every letter from the highest local drive up to Z. Written as "DriveChoice"
// elements with the letter's root ("Name"), title ("Title") and, when asked, icon ("Icon").
#ifndef ENGINE_ACCOUNTS_DRIVE_CHOICES_H_
#define ENGINE_ACCOUNTS_DRIVE_CHOICES_H_

#include <cstdint>
#include <string>
#include <vector>

#include "engine/accounts/path_map.h"

class IconFormatParameterInfo;
class XMLArchive;

struct DriveChoice {
  std::int32_t volume_type = 0;
  std::string title;
  std::string root;
};

class DriveChoiceList {
 public:
  // Builds the list; it stays empty when the map has no mapping for `source_drive`.
  DriveChoiceList(const PathMapPtr& map, const std::string& source_drive);

  // Only when the archive is being written; each choice's icon when `icons` holds an image list.
  void WriteXML(XMLArchive& archive, const IconFormatParameterInfo* icons = nullptr) const;

  const std::vector<DriveChoice>& GetChoices() const { return choices_; }
  bool IsEmpty() const { return choices_.empty(); }

 private:
  void Build();

  PathMapPtr map_;
  std::string source_drive_;
  std::vector<DriveChoice> choices_;
};

#endif  // ENGINE_ACCOUNTS_DRIVE_CHOICES_H_
