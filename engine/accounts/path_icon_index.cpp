#include "engine/accounts/path_icon_index.h"

#include <string>

#include "engine/storage/file_kyv.h"
#include "engine/storage/file_titles.h"
#include "shared/files/volume_access.h"
#include "shared/paths/file_path.h"

int GetPathIconIndex(int type, const FilePath& path, KYVImageList& images) {
  const bool root = !path.IsEmpty() && !path.HasRemainder();
  FilePath parent;
  std::string name = path.GetString();
  if (!path.IsEmpty() && !root) {
    parent = path.GetParent();
    name = path.GetLastComponent();
  }
  int record_type = type;
  if (type != FileKYV::kFile && type != FileKYV::kSpecialFolder && !path.IsEmpty()) {
    record_type = FileKYV::kFolder;
    if (root) {
      VolumeAccess volume(path.GetString());
      record_type = volume.Exists() ? GetVolumeType(volume) : FileKYV::kNetworkDrive;
    }
  }
  return FileKYV(name, 0, record_type).GetIconIndex(parent, images);
}
