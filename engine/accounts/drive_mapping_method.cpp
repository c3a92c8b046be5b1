/*
 * Gives a source drive its destination letter through four interchangeable strategies that fill in
 * the same three fields of the mapping: path, title and volume type. The first two look for a
 * volume that exists now, and the two ficticious ones reserve a letter for a network drive. A
 * strategy returns false before it touches the mapping, so a caller can go on to the next one. The
 * used letters and the last local drive carry over from one mapping to the next, so the order in
 * which mappings are handled affects the letters they get.
 */
#include "engine/accounts/drive_mapping_method.h"

#include <cctype>

#include "engine/storage/file_titles.h"
#include "shared/files/volume_access.h"

namespace {

constexpr int kLastDrive = 26;

std::string RootOf(int drive) {
  return std::string(1, static_cast<char>('A' + drive - 1)) + ":\\";
}

}  // namespace

// Each Map calls this first, because the shared probe still stands on the letter of the mapping
// handled before.
void IDriveMappingMethod::SetProbe(const PathMapping& mapping) {
  probe_.SetDriveLetter(mapping.GetSourcePath().GetString());
}

bool IDriveMappingMethod::SameShare(VolumeAccess& volume, const PathMapping& mapping) {
  if (mapping.GetSourceVolumeType() != PathMapping::kRemoteVolume)
    return true;
  // Callers compare the volume types first, so the share is only asked of a volume that is itself
  // remote.
  return UNCPath(volume.GetUNCPath().GetShareRoot()) == mapping.GetNetworkPath();
}

void IDriveMappingMethod::MarkUsed(int drive) {
  if (used_letters_ && drive >= 1 && drive <= kLastDrive)
    (*used_letters_)[drive] = true;
}

// Without a table every letter counts as free. The index is not checked here, so callers must pass
// 1 to 26.
bool IDriveMappingMethod::IsUsed(int drive) const {
  return used_letters_ && (*used_letters_)[drive];
}

void IDriveMappingMethod::TakeFicticious(PathMapping& mapping, int drive) {
  const std::string root = RootOf(drive);
  mapping.SetDestinationPath(FilePath(root));
  mapping.SetDestinationTitle(GetNetworkDriveTitle(root, mapping.GetNetworkPath()));
  mapping.SetDestinationVolumeType(PathMapping::kRemoteVolume);
  MarkUsed(drive);
}

bool DirectMethod::Map(PathMapping& mapping) {
  SetProbe(mapping);
  if (mapping.GetSourceVolumeType() != GetVolumeType(probe_) || !SameShare(probe_, mapping))
    return false;
  mapping.SetDestinationPath(mapping.GetSourcePath());
  mapping.SetDestinationTitle(GetVolumeTitle(probe_));
  mapping.SetDestinationVolumeType(mapping.GetSourceVolumeType());
  MarkUsed(probe_.Drive());
  return true;
}

bool IndirectMethod::Map(PathMapping& mapping) {
  SetProbe(mapping);
  for (int drive = 1; drive <= kLastDrive; ++drive) {
    candidate_.SetDrive(drive);
    if (GetVolumeType(candidate_) != mapping.GetSourceVolumeType() ||
        !SameShare(candidate_, mapping))
      continue;
    // Only the root is stored, since the letter differs from the source's; DirectMethod can copy
    // the source path as it is.
    mapping.SetDestinationPath(FilePath(RootOf(drive)));
    mapping.SetDestinationTitle(GetVolumeTitle(candidate_));
    mapping.SetDestinationVolumeType(mapping.GetSourceVolumeType());
    MarkUsed(drive);
    return true;
  }
  return false;
}

bool DirectFicticiousMethod::Map(PathMapping& mapping) {
  SetProbe(mapping);
  const int drive = probe_.Drive();
  if (mapping.GetSourceVolumeType() != PathMapping::kRemoteVolume || drive < 1 ||
      drive > kLastDrive || IsUsed(drive))
    return false;
  TakeFicticious(mapping, drive);
  return true;
}

bool IndirectFicticiousMethod::Map(PathMapping& mapping) {
  SetProbe(mapping);
  // With the last local drive already at Z the method gives up, even when the mapping's own letter
  // is free.
  if (mapping.GetSourceVolumeType() != PathMapping::kRemoteVolume || !last_local_drive_ ||
      *last_local_drive_ >= kLastDrive)
    return false;
  const int own = probe_.Drive();
  int chosen = 0;
  if (own >= 1 && own <= kLastDrive && !IsUsed(own)) {
    chosen = own;
  } else {
    for (int drive = *last_local_drive_ + 1; drive <= kLastDrive && !chosen; ++drive) {
      if (!IsUsed(drive))
        chosen = drive;
    }
  }
  if (!chosen)
    return false;
  // The mark moves only when the letter right after it is taken. With D (4) last, taking E moves
  // it to 5, while taking G leaves it at 4, so E and F can still be found.
  if (chosen == *last_local_drive_ + 1)
    ++*last_local_drive_;
  TakeFicticious(mapping, chosen);
  return true;
}
