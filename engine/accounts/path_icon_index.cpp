/*
 * Picks the image list icon for a path by working out a record type and letting a renamed copy of
 * the file record look up the icon.
 */
#include "engine/accounts/path_icon_index.h"

#include <string>

#include "engine/storage/file_kyv.h"
#include "engine/storage/file_titles.h"
#include "shared/files/volume_access.h"
#include "shared/paths/file_path.h"

int GetPathIconIndex(int type, const FilePath& path, KYVImageList& images) {
  int record_type = type;
  if (type != FileKYV::kFile && type != FileKYV::kSpecialFolder && !path.IsEmpty()) {
    record_type = FileKYV::kFolder;
    if (!path.HasRemainder()) {
      VolumeAccess volume(path.GetString());
      record_type = volume.Exists() ? GetVolumeType(volume) : FileKYV::kNetworkDrive;
    }
  }
  return GetRecordIconIndex(FileKYV(std::string(), 0, record_type), path, images);
}

int GetRecordIconIndex(const FileKYV& record, const FilePath& path, KYVImageList& images) {
  FileKYV placed(record);
  if (path.IsEmpty() || !path.HasRemainder()) {
    placed.SetName(path.GetString());
    return placed.GetIconIndex(FilePath(), images);
  }
  placed.SetName(path.GetLastComponent());
  return placed.GetIconIndex(path.GetParent(), images);
}
