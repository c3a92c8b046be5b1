// The parameters of the drive destination requests: the local drives that may receive one source
// drive, and the drive mappings of the destination's path map, listed and changed.
#ifndef ENGINE_REQUEST_TREE_DRIVE_DESTINATIONS_PARAMETER_INFOS_H_
#define ENGINE_REQUEST_TREE_DRIVE_DESTINATIONS_PARAMETER_INFOS_H_

#include <string>

#include "engine/accounts/path_map.h"
#include "engine/request/list_parameter_info.h"
#include "engine/request/parameter_info.h"

class DriveDestinationChoiceParameterInfo : public ListParameterInfo {
 public:
  // Reading: the list parameters, whose "ItemName" (the source drive) is required. Writing: one
  // "DriveChoice" per drive offered for it; none offered fails the writing.
  void Serialize(XMLArchive& archive) override;

  void SetPathMap(const PathMapPtr& path_map) { path_map_ = path_map; }

 private:
  PathMapPtr path_map_;
};

class GetDriveDestinationsParameterInfo : public ListParameterInfo {
 public:
  // Reading: the list parameters. Writing: one "PathMapping" per drive mapping of the map, chain
  // included, in map order.
  void Serialize(XMLArchive& archive) override;

  void SetPathMap(const PathMapPtr& path_map) { path_map_ = path_map; }

 private:
  PathMapPtr path_map_;
};

class SetDriveDestinationsParameterInfo : public ParameterInfo {
 public:
  explicit SetDriveDestinationsParameterInfo(const PathMapPtr& path_map)
      : ParameterInfo(0), path_map_(path_map) {}

  // Reading only: each "PathMapping" sends a source drive to the drive whose letter comes before
  // the last colon of its "DestinationPath" ("Data (E:)" chooses E:\), applied as it is read. A
  // text naming no drive letter or a source drive without a mapping fails the reading; the entries
  // before it stay applied.
  void Serialize(XMLArchive& archive) override;

 private:
  void Apply(XMLArchive& archive, const std::string& source, const std::string& destination);

  PathMapPtr path_map_;
};

#endif  // ENGINE_REQUEST_TREE_DRIVE_DESTINATIONS_PARAMETER_INFOS_H_
