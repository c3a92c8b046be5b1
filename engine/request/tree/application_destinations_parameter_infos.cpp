/*
 * Lists where the files of applications will land and takes changes to those folders. Both
 * directions find an application's mapping through FindDestinationMapping, which starts from the
 * script's mapping and prefers a user mapping of the same source. A Get walks the top-level items
 * of the tree and writes what it finds. A Set adds or removes user mappings in the path map, so a
 * later lookup on that map sees the change.
 */
#include "engine/request/tree/application_destinations_parameter_infos.h"

#include "engine/accounts/path_icon_index.h"
#include "engine/executor/executor_script_state.h"
#include "engine/kyvfile/kyv_image_list.h"
#include "engine/request/parameter_refusal.h"
#include "engine/request/tree/destination_entries.h"
#include "engine/storage/file_kyv.h"
#include "platform/win/error.h"

namespace {

using Tag = XMLArchive::Tag;

constexpr char kApplicationOption[] = "ApplicationOption";
constexpr const char* kDestinationPath = kDestinationPathElement;

}  // namespace

PathMap::Iterator ApplicationDestinationsParameterInfo::FindDestinationMapping(
    const SettingsObject& item) const {
  if (!path_map_)
    return PathMap::Iterator();
  // The script's mapping is needed first, because it supplies the source path by which the user's
  // own mapping is found. Without it the search ends, even if a user mapping exists.
  PathMap::Iterator found = path_map_->FindMapping(FilePath(item.GetScriptPath()),
                                                   ExecutorScriptState::kApplicationPathName,
                                                   FilePath(), PathMapping::kScript);
  if (!found.IsValid())
    return found;
  PathMap::Iterator own = path_map_->FindByPathAndKind(found.GetMapping()->GetSourcePath(),
                                                       PathMapping::kApplication, true);
  if (own.IsValid())
    found = own;
  if (found.GetMapping()->GetSourcePath().IsEmpty())
    return PathMap::Iterator();
  return found;
}

void GetApplicationDestinationsParameterInfo::Serialize(XMLArchive& archive) {
  ListParameterInfo::Serialize(archive);
  if (archive.IsLoading() || !tree_)
    return;
  XMLArchive::KeepSameNamed keep(archive);
  for (const auto& node : tree_->GetRoot().children) {
    const SettingsObject& item = node->item;
    if (item.GetState() == SettingsObject::Unselected)
      continue;
    // An application without a usable mapping is expected to give a null pointer here and is left
    // out of the list.
    const PathMappingPtr mapping = FindDestinationMapping(item).GetMapping();
    if (!mapping)
      continue;
    XMLArchive::ElementScope option(archive, kApplicationOption);
    archive << Tag("Name") << item.GetName();
    if (KYVImageList* images = GetImageList()) {
      int icon = item.GetIcon();
      // A negative icon means the item has none of its own, so one is looked up from its detected
      // file.
      if (icon < 0)
        icon = GetPathIconIndex(FileKYV::kFile, FilePath(item.GetDetectedFile()), *images);
      // The nameless folder record makes the lookup treat the destination path as a folder.
      const FileKYV folder(std::string(), 0, FileKYV::kFolder, FileKYV::kDirectoryAttribute);
      WriteIconElement(
          archive,
          WithDestinationIcon(*this,
                              GetRecordIconIndex(folder, mapping->GetDestinationPath(), *images)),
          icon);
    }
    archive << Tag(kDestinationPath) << ShownDestination(*mapping);
  }
}

void SetApplicationDestinationsParameterInfo::Serialize(XMLArchive& archive) {
  if (archive.IsStoring())
    return;
  // The loop ends at the first element with another name, so a request without entries changes
  // nothing.
  while (archive.CurrentName() == kApplicationOption) {
    std::string name;
    std::string destination;
    {
      // The scope closes before Apply runs, so the entry has been read to its end before the map
      // changes.
      XMLArchive::ElementScope option(archive, kApplicationOption);
      archive >> Tag("Name") >> name;
      XMLArchive::OptionalReader reader(archive);
      std::string ignored_title;
      reader = "Title";
      reader >> ignored_title;
      // A Get writes the icons between the name and the destination, so they must be passed over
      // before the destination is read.
      SkipShownState(archive);
      archive >> Tag(kDestinationPath) >> destination;
    }
    Apply(archive, name, destination);
  }
}

void SetApplicationDestinationsParameterInfo::Apply(XMLArchive& archive,
                                                    const std::string& name,
                                                    const std::string& destination) {
  // A missing tree is refused like an unknown name. The lines below use node unchecked and so rely
  // on RefuseParameters not returning.
  SettingsTree::Node* node = tree_ ? tree_->FindByPath(name) : nullptr;
  if (!node)
    RefuseParameters(archive, win::ERROR_INVALID_DATA);
  PathMap::Iterator found = FindDestinationMapping(node->item);
  if (!found.IsValid())
    return;
  const PathMappingPtr current = found.GetMapping();
  if (destination.empty()) {
    // Just a user mapping is removed, and the script's one stays. The next lookup then falls back
    // to the script's folder.
    if (current->GetKind() == PathMapping::kApplication)
      path_map_->Remove(found);
    return;
  }
  // Sending back the folder already in force must not turn the script's default into a user
  // mapping.
  if (FilePath(destination) == current->GetDestinationPath())
    return;
  PathMappingPtr own(new PathMapping(PathMapping::kApplication, 0));
  // The source path ties the new mapping to the script's one. If the script maps C:\App to D:\Old
  // and the user sends E:\New, the map gains a kApplication mapping from C:\App to E:\New, and
  // FindDestinationMapping then returns that one.
  own->SetSourcePath(current->GetSourcePath());
  own->SetSourceTitle(current->GetSourceTitle());
  own->SetSourceVolumeType(current->GetSourceVolumeType());
  own->SetDestinationPath(FilePath(destination));
  own->SetDestinationTitle(destination);
  own->SetDestinationVolumeType(PathMapping::kNoVolume);
  own->SetScriptPath(current->GetScriptPath());
  own->SetName(current->GetName());
  path_map_->Add(own);
}
