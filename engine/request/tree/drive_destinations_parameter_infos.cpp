/*
 * Serializes drive destinations: the choices for one source drive, the list of drive mappings, and
 * the changes to them. The two listing classes read the list parameters first and write from the
 * path map they were given. The changing class reads "PathMapping" entries in the element order
 * the listing writes and hands each to Apply, which edits the mapping inside the shared path map.
 * Refusals end the serialization, so the code after a failed check relies on the checked value.
 */
#include "engine/request/tree/drive_destinations_parameter_infos.h"

#include <cctype>

#include "engine/accounts/drive_choices.h"
#include "engine/accounts/path_icon_index.h"
#include "engine/kyvfile/kyv_image_list.h"
#include "engine/request/parameter_refusal.h"
#include "engine/request/tree/destination_entries.h"
#include "engine/storage/file_titles.h"
#include "platform/win/error.h"
#include "shared/files/volume_access.h"

namespace {

using Tag = XMLArchive::Tag;

constexpr char kPathMapping[] = "PathMapping";
constexpr const char* kDestinationPath = kDestinationPathElement;

}  // namespace

void DriveDestinationChoiceParameterInfo::Serialize(XMLArchive& archive) {
  ListParameterInfo::Serialize(archive);
  // The name is checked in both directions, so a writing without a source drive is refused before
  // the choices are built from it.
  if (GetItemName().empty())
    RefuseParameters(archive, win::ERROR_INVALID_DATA);
  if (archive.IsLoading())
    return;
  const DriveChoiceList choices(path_map_, GetItemName());
  if (choices.IsEmpty())
    RefuseParameters(archive, win::ERROR_INVALID_DATA);
  XMLArchive::KeepSameNamed keep(archive);
  choices.WriteXML(archive, this);
}

void GetDriveDestinationsParameterInfo::Serialize(XMLArchive& archive) {
  ListParameterInfo::Serialize(archive);
  if (archive.IsLoading() || !path_map_)
    return;
  XMLArchive::KeepSameNamed keep(archive);
  for (PathMap::Iterator position = path_map_->Begin(true); position.IsValid(); ++position) {
    const PathMappingPtr mapping = position.GetMapping();
    if (mapping->GetKind() != PathMapping::kDrive)
      continue;
    XMLArchive::ElementScope entry(archive, kPathMapping);
    archive << Tag("Name") << mapping->GetSourcePath().GetString();
    archive << Tag("Title") << mapping->GetSourceTitle();
    if (KYVImageList* images = GetImageList()) {
      // Two icons are involved: the destination's goes into a copy of the icon format, the source
      // drive's is the index passed on its own.
      const int destination_icon = GetPathIconIndex(mapping->GetDestinationVolumeType(),
                                                    mapping->GetDestinationPath(), *images);
      WriteIconElement(archive, WithDestinationIcon(*this, destination_icon),
                       GetPathIconIndex(mapping->GetSourceVolumeType(), FilePath(), *images));
    }
    archive << Tag(kDestinationPath) << mapping->GetDestinationTitle();
    archive << Tag("NetworkDrive")
            << (mapping->GetSourceVolumeType() == PathMapping::kRemoteVolume);
  }
}

void SetDriveDestinationsParameterInfo::Serialize(XMLArchive& archive) {
  if (archive.IsStoring())
    return;
  while (archive.CurrentName() == kPathMapping) {
    std::string source;
    std::string destination;
    {
      XMLArchive::ElementScope entry(archive, kPathMapping);
      // The title and the network flag are read only to move past them, so an entry can be sent
      // back in the form in which it was listed.
      std::string ignored_title;
      archive >> Tag("Name") >> source;
      archive >> Tag("Title") >> ignored_title;
      SkipShownState(archive);
      archive >> Tag(kDestinationPath) >> destination;
      XMLArchive::OptionalReader reader(archive);
      bool ignored_network_drive = false;
      reader = "NetworkDrive";
      reader >> ignored_network_drive;
    }
    // Applied once the element is closed, before the next entry is read; a later entry for the
    // same source therefore overrides an earlier one.
    Apply(archive, source, destination);
  }
}

void SetDriveDestinationsParameterInfo::Apply(XMLArchive& archive,
                                              const std::string& source,
                                              const std::string& destination) {
  // The last colon counts because a volume title may hold one itself: in "Backup: new (F:)" it is
  // at index 14, the letter at 13, and the drive becomes F:\. The cast below keeps isalpha defined
  // for characters with a negative value.
  const std::size_t colon = destination.rfind(':');
  // The character before the colon must be a drive letter: any other makes no drive path.
  if (destination.size() < 2 || colon == std::string::npos || colon == 0 ||
      !std::isalpha(static_cast<unsigned char>(destination[colon - 1])))
    RefuseParameters(archive, win::ERROR_INVALID_DATA);
  const std::string drive = destination.substr(colon - 1, 1) + ":\\";
  // A null path map and a source without a drive mapping both end as a null mapping. The refusal
  // comes before the first setter, so a refused entry changes nothing.
  const PathMappingPtr mapping =
      path_map_
          ? path_map_->FindByPathAndKind(FilePath(source), PathMapping::kDrive, true).GetMapping()
          : PathMappingPtr();
  if (!mapping)
    RefuseParameters(archive, win::ERROR_INVALID_DATA);
  mapping->SetDestinationPath(FilePath(drive));
  // The title keeps the whole text that was sent, while the path keeps just the drive root; the
  // listing shows the title.
  mapping->SetDestinationTitle(destination);
  VolumeAccess volume(drive);
  // A drive whose type cannot be told is recorded as a remote volume.
  mapping->SetDestinationVolumeType(
      volume.Type() != VolumeAccess::kUnknown ? GetVolumeType(volume) : PathMapping::kRemoteVolume);
}
