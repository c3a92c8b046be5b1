/*
 * Works out, once at construction, which destination letters can stand for one source drive, and
 * later writes them as XML. The constructor runs Build, which finds the source drive's mapping,
 * fills one table of volume types and one of offered flags, both indexed by drive number 1 to 26,
 * and turns the flagged letters into entries of choices_ in alphabetical order. WriteXML only
 * reads that list, so a change to the map after construction does not show in it.
 */
#include "engine/accounts/drive_choices.h"

#include <array>
#include <cctype>

#include "engine/accounts/path_icon_index.h"
#include "engine/kyvfile/kyv_image_list.h"
#include "engine/request/icon_format_parameter_info.h"
#include "engine/request/option_names.h"
#include "engine/request/options_manager.h"
#include "engine/storage/file_titles.h"
#include "shared/files/volume_access.h"
#include "shared/paths/file_path.h"
#include "shared/xml/xml_archive.h"

namespace {

// Gives 1 for "a" or "A" up to 26 for "Z", and 0 for an empty text or one that starts with
// anything but a letter, such as a "\\server" path.
int DriveOf(const std::string& text) {
  if (text.empty() || !std::isalpha(static_cast<unsigned char>(text[0])))
    return 0;
  return std::toupper(static_cast<unsigned char>(text[0])) - 'A' + 1;
}

bool ShowNetworkDrives() {
  OptionsManager* options = OptionsManager::GetInstance();
  return options && options->GetBoolOption(option_names::kShowNetworkDrives);
}

}  // namespace

DriveChoiceList::DriveChoiceList(const PathMapPtr& map, const std::string& source_drive)
    : map_(map), source_drive_(source_drive) {
  Build();
}

void DriveChoiceList::Build() {
  if (!map_)
    return;
  const PathMappingPtr source = map_->FindByPath(FilePath(source_drive_), true).GetMapping();
  if (!source)
    return;
  // A network source is enough to offer network letters; for any other source the option must be
  // on and the map must hold at least one network mapping.
  const bool network_source = source->GetSourceVolumeType() == PathMapping::kRemoteVolume;
  bool offer_network = network_source;
  if (!offer_network && ShowNetworkDrives()) {
    for (PathMap::Iterator it = map_->Begin(true); it.IsValid() && !offer_network; ++it)
      offer_network = it.GetMapping()->GetSourceVolumeType() == PathMapping::kRemoteVolume;
  }

  // Slot 0 is spare, so that drive numbers index the tables directly.
  std::array<bool, 27> offered{};
  std::array<int, 27> types{};
  for (int drive = 1; drive <= 26; ++drive) {
    types[drive] = VolumeAccess(drive).Type();
    offered[drive] = types[drive] != VolumeAccess::kUnknown &&
                     (offer_network || types[drive] != VolumeAccess::kRemote);
  }
  // Letters the map hands out may have no volume yet, so the scan above cannot find them. A
  // destination without a letter sets slot 0, which the final loop never reads.
  if (offer_network) {
    for (PathMap::Iterator it = map_->Begin(true); it.IsValid(); ++it) {
      const PathMappingPtr mapping = it.GetMapping();
      if (mapping->IsComplete())
        offered[DriveOf(mapping->GetDestinationPath().GetString())] = true;
    }
  }
  if (network_source) {
    // Walks down from Z past letters that are unknown or remote. With C and D local and F remote
    // it stops at 4, so D to Z are all offered; with no local drive it reaches 0 and the range
    // starts at A.
    int highest_local = 26;
    while (highest_local > 0 && (types[highest_local] == VolumeAccess::kUnknown ||
                                 types[highest_local] == VolumeAccess::kRemote))
      --highest_local;
    for (int drive = std::max(highest_local, 1); drive <= 26; ++drive)
      offered[drive] = true;
  }

  for (int drive = 1; drive <= 26; ++drive) {
    if (!offered[drive])
      continue;
    VolumeAccess volume(drive);
    DriveChoice choice;
    choice.root = volume.GetDriveRoot();
    if (types[drive] != VolumeAccess::kUnknown) {
      choice.title = GetVolumeTitle(volume);
      choice.volume_type = GetVolumeType(volume);
    } else {
      // A letter with no volume can only have been offered as a network drive, so it gets that
      // type and a borrowed title: the source's own, or that of the first complete mapping placed
      // on this letter.
      choice.volume_type = PathMapping::kRemoteVolume;
      if (network_source) {
        choice.title = source->GetSourceTitle();
      } else {
        for (PathMap::Iterator it = map_->Begin(true); it.IsValid(); ++it) {
          const PathMappingPtr mapping = it.GetMapping();
          if (mapping->IsComplete() &&
              DriveOf(mapping->GetDestinationPath().GetString()) == drive) {
            choice.title = mapping->GetDestinationTitle();
            break;
          }
        }
      }
      // The letter inside the title ("Share on 'Server' (F:)") becomes this one.
      const std::size_t colon = choice.title.rfind(':');
      // The last colon is used because a share name may hold one too; the test for a position
      // above 0 keeps colon - 1 inside the title.
      if (colon != std::string::npos && colon > 0)
        choice.title[colon - 1] = choice.root[0];
    }
    choices_.push_back(choice);
  }
}

void DriveChoiceList::WriteXML(XMLArchive& archive, const IconFormatParameterInfo* icons) const {
  if (!archive.IsStoring())
    return;
  for (const DriveChoice& choice : choices_) {
    archive.BeginElement("DriveChoice");
    archive << XMLArchive::Tag("Name") << choice.root << XMLArchive::Tag("Title") << choice.title;
    if (icons && icons->GetImageList())
      WriteIconElement(archive, *icons,
                       GetPathIconIndex(choice.volume_type, FilePath(), *icons->GetImageList()));
    archive.EndElement();
  }
}
