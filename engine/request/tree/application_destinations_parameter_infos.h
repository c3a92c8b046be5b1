// The parameters of the application destination requests: where the files of each application
// selected for migration land, from the Application settings tree and the destination's path
// map. A Get lists the applications with their destination folders; a Set changes a folder (a
// user mapping that outranks the script's default one) or, given an empty folder, drops the
// user's change again.
#ifndef ENGINE_REQUEST_TREE_APPLICATION_DESTINATIONS_PARAMETER_INFOS_H_
#define ENGINE_REQUEST_TREE_APPLICATION_DESTINATIONS_PARAMETER_INFOS_H_

#include <string>

#include "engine/accounts/path_map.h"
#include "engine/request/list_parameter_info.h"
#include "engine/request/parameter_info.h"
#include "engine/settings/settings_tree_manager.h"

class ApplicationDestinationsParameterInfo {
 public:
  ApplicationDestinationsParameterInfo() = default;
  ApplicationDestinationsParameterInfo(const SettingsTreePtr& tree, const PathMapPtr& path_map)
      : tree_(tree), path_map_(path_map) {}
  virtual ~ApplicationDestinationsParameterInfo() = default;

  void SetTree(const SettingsTreePtr& tree) { tree_ = tree; }
  void SetPathMap(const PathMapPtr& path_map) { path_map_ = path_map; }

  // The mapping that decides where the application of `item` lands: the script's
  // "APPLICATIONPATH" mapping, or the user's own mapping of the same source in its place;
  // invalid when there is none or its source is empty.
  PathMap::Iterator FindDestinationMapping(const SettingsObject& item) const;

 protected:
  SettingsTreePtr tree_;
  PathMapPtr path_map_;
};

class GetApplicationDestinationsParameterInfo : public ListParameterInfo,
                                                public ApplicationDestinationsParameterInfo {
 public:
  // Reading: the list parameters. Writing: one "ApplicationOption" per top-level item of the
  // tree that is not unselected and has a destination mapping, with its destination folder (the
  // variables as the user wrote them) and, when an image list is set, its icon followed by the
  // folder's icon.
  void Serialize(XMLArchive& archive) override;
};

class SetApplicationDestinationsParameterInfo : public ParameterInfo,
                                                public ApplicationDestinationsParameterInfo {
 public:
  SetApplicationDestinationsParameterInfo(const SettingsTreePtr& tree, const PathMapPtr& path_map)
      : ParameterInfo(0), ApplicationDestinationsParameterInfo(tree, path_map) {}

  // Reading only: each "ApplicationOption" is applied as it is read, so that the entries before
  // one that fails stay applied. An entry naming no item of the tree fails the reading.
  void Serialize(XMLArchive& archive) override;

 private:
  void Apply(XMLArchive& archive, const std::string& name, const std::string& destination);
};

#endif  // ENGINE_REQUEST_TREE_APPLICATION_DESTINATIONS_PARAMETER_INFOS_H_
