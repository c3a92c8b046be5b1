/*
 * Lists and changes where selected folders and the files of filters land, with the path map as the
 * shared state. Both Serialize methods read the tree parameters, then go by the parent path: the
 * filters' name leads to the filter methods, other text to the folder methods, which recurse
 * through "SubTree" elements. Reading expects the order that writing produces: an entry's own
 * elements, "DestinationPath", "SubPathOption", "SubTree". Changes go straight into the map, a
 * parent before the entries of its sub-tree, so the deeper entry has the last word.
 */
#include "engine/request/tree/file_destinations_parameter_infos.h"

#include <utility>
#include <vector>

#include "engine/accounts/path_icon_index.h"
#include "engine/files/file_tree_filter_list.h"
#include "engine/kyvfile/kyv_image_list.h"
#include "engine/kyvfile/standard_icons.h"
#include "engine/request/parameter_refusal.h"
#include "engine/request/tree/destination_entries.h"
#include "engine/storage/engine_strings.h"
#include "engine/storage/file_catalog.h"
#include "engine/storage/file_kyv.h"
#include "platform/win/error.h"
#include "shared/ui/special_folder_names.h"

namespace {

using Tag = XMLArchive::Tag;

// The name of the filters' level: "Search Filters".
constexpr win::UINT kSearchFiltersString = 9843;

constexpr char kPathMapping[] = "PathMapping";
constexpr const char* kDestinationPath = kDestinationPathElement;
constexpr char kSubPathOption[] = "SubPathOption";
constexpr char kSubTree[] = "SubTree";

// Reads an entry's own elements with `read`, which refuses (error 87) to be followed by anything
// but its sub-tree: the destination's values that follow are expected here.
template <class Read>
void ReadEntryElements(XMLArchive& archive, Read read) {
  try {
    read();
  } catch (const XMLArchiveException& exception) {
    // The element at which the archive stopped tells an expected end from a failure. What `read`
    // stored before the exception is kept; another error or another element is thrown on to the
    // caller.
    const std::string next = archive.CurrentName();
    if (exception.GetError() != win::ERROR_INVALID_PARAMETER ||
        (next != kDestinationPath && next != kSubPathOption))
      throw;
  }
}

// The optional "DestinationPath" and "SubPathOption" of an entry.
std::pair<std::string, bool> ReadDestination(XMLArchive& archive) {
  // An absent element leaves its default, so an entry without a destination reads as an empty path
  // and false, the same as one that sends an empty path.
  std::pair<std::string, bool> values(std::string(), false);
  XMLArchive::OptionalReader reader(archive);
  reader = kDestinationPath;
  reader >> values.first;
  reader = kSubPathOption;
  reader >> values.second;
  return values;
}

}  // namespace

const std::string& FileDestinationsParameterInfo::GetSearchFiltersName() {
  // Loaded at the first call and kept, so the comparisons with ParentPath and the written node
  // name use one and the same text.
  static const std::string name = LoadEngineString(kSearchFiltersString);
  return name;
}

std::string FileDestinationsParameterInfo::JoinSourcePath(const std::string& parent,
                                                          const std::string& name) {
  std::string joined = parent;
  // A parent that already ends in a backslash gets no second one: "C:\" and "Data" give "C:\Data",
  // and "C:\Data" and "Old" give "C:\Data\Old".
  if (!joined.empty() && joined.back() != '\\')
    joined += '\\';
  joined += name;
  // Only a bare drive has two characters ending in a colon: an empty parent and "C:" give "C:\",
  // the form in which a drive root is looked up in the path map.
  if (joined.size() == 2 && joined[1] == ':')
    joined += '\\';
  return joined;
}

void GetFileDestinationsParameterInfo::Serialize(XMLArchive& archive) {
  TreeParameterInfo::Serialize(archive);
  if (archive.IsLoading() || !path_map_ || !GetCatalog())
    return;
  XMLArchive::KeepSameNamed keep(archive);
  path_map_->SetScriptContext(FilePath());
  // The find is shared with the tests in WriteFolders and HasListedFolders, so it has to be
  // restricted before either runs. It is used unchecked: a find must be set before writing.
  GetFind()->SetSelectedOnly(true);
  const std::string& parent = GetParentPath();
  // Answered before the catalog lookup, because this level comes from the filter list and its name
  // would otherwise be searched as a folder.
  if (parent == GetSearchFiltersName()) {
    WriteFilters(archive);
    return;
  }
  KYVConstIteratorPtr node = FindNode(true);
  if (!node->IsValid())
    RefuseParameters(archive, win::ERROR_INVALID_DATA);
  // The filter node belongs to the root level alone and is left out when there are no filters to
  // show below it.
  if (parent.empty() && filters_ && !filters_->IsEmpty())
    WriteFilterNode(archive);
  WriteFolders(archive, node, parent);
}

void GetFileDestinationsParameterInfo::WriteFilterNode(XMLArchive& archive) {
  XMLArchive::ElementScope entry(archive, kPathMapping);
  archive << Tag("Name") << GetSearchFiltersName();
  if (KYVImageList* images = GetImageList())
    WriteIconElement(archive, *this, images->MapIconIndex(kSearchFilterIcon));
  // The element is written without recursion too: an empty "SubTree" tells the reader that the
  // node can be opened.
  XMLArchive::ElementScope sub_tree(archive, kSubTree);
  if (IsRecursive())
    WriteFilters(archive);
}

void GetFileDestinationsParameterInfo::WriteFilters(XMLArchive& archive) {
  if (!filters_)
    return;
  for (const FileTreeFilterPtr& filter : filters_->GetFilters()) {
    // A filter without a mapping is still listed, with an empty destination and the option false;
    // the null checks below serve that case.
    const PathMappingPtr mapping = path_map_->FindByFilter(filter).GetMapping();
    const std::string destination = mapping ? ShownDestination(*mapping) : std::string();
    XMLArchive::ElementScope entry(archive, kPathMapping);
    // A fresh copy for each filter, so the destination icon of one entry does not carry over to
    // the next.
    IconFormatParameterInfo icons(*this);
    if (KYVImageList* images = GetImageList()) {
      icons = WithDestinationIcon(
          *this, destination.empty()
                     ? images->MapIconIndex(kSearchFilterIcon)
                     : GetPathIconIndex(FileKYV::kFolder, mapping->GetDestinationPath(), *images));
    }
    filter->SerializeXML(archive, &icons);
    archive << Tag(kDestinationPath) << destination;
    archive << Tag(kSubPathOption) << (mapping && mapping->GetKeepSourceFolders());
  }
}

bool GetFileDestinationsParameterInfo::HasListedFolders(const KYVConstIteratorPtr& node) {
  for (KYVConstIteratorPtr child = node->GetChildren(); child->IsValid(); child->Next()) {
    // This has to stay the same test as the skip in WriteFolders. If they differed, a folder could
    // be shown as having a sub-tree that lists nothing, or lose one that has entries.
    if (!child->Get().HasFlags(KYV::kValue) && child->ContainsPresent(GetFind()))
      return true;
  }
  return false;
}

void GetFileDestinationsParameterInfo::WriteFolders(XMLArchive& archive,
                                                    const KYVConstIteratorPtr& node,
                                                    const std::string& parent) {
  for (KYVConstIteratorPtr child = node->GetChildren(); child->IsValid(); child->Next()) {
    if (child->Get().HasFlags(KYV::kValue) || !child->ContainsPresent(GetFind()))
      continue;
    FileKYV folder(child->Get());
    const std::string source = JoinSourcePath(parent, folder.GetName());
    // The whole path map is asked here, so the destination shown may come from a mapping other
    // than the folder's own.
    const FilePath destination = path_map_->MapPath(FilePath(source), false, false, true);
    const bool special = folder.GetType() == FileKYV::kSpecialFolder;
    XMLArchive::ElementScope entry(archive, kPathMapping);
    IconFormatParameterInfo icons(*this);
    if (KYVImageList* images = GetImageList()) {
      const FileKYV plain(std::string(), 0, FileKYV::kFolder, FileKYV::kDirectoryAttribute);
      // A special folder that is sent to an ordinary path is drawn as a plain folder, since its
      // special icon no longer fits where it lands.
      const bool shown_plain = special && !IsSpecialFolderPath(destination.GetString());
      icons = WithDestinationIcon(
          *this, GetRecordIconIndex(shown_plain ? plain : folder, destination, *images));
    }
    folder.SerializeXML(archive, FilePath(parent), &icons);
    // A destination that is itself a special folder is written as empty text instead of its
    // internal path.
    archive << Tag(kDestinationPath)
            << (IsSpecialFolderPath(destination.GetString()) ? std::string()
                                                             : destination.GetString());
    if (!special) {
      // The option is taken from the folder's own kApplication mapping. Without one it is false,
      // even when the destination above came from another mapping.
      const PathMappingPtr own =
          path_map_->FindByPathAndKind(FilePath(source), PathMapping::kApplication, true)
              .GetMapping();
      archive << Tag(kSubPathOption) << (own && own->GetKeepSourceFolders());
    }
    // The level below gets its own iterator, so that walking it does not depend on the position
    // this loop advances.
    KYVConstIteratorPtr below = child->Clone();
    if (HasListedFolders(below)) {
      // As with the filter node, the empty element marks a folder that can be opened when the
      // request is not recursive.
      XMLArchive::ElementScope sub_tree(archive, kSubTree);
      if (IsRecursive())
        WriteFolders(archive, below, source);
    }
  }
}

void SetFileDestinationsParameterInfo::Serialize(XMLArchive& archive) {
  TreeParameterInfo::Serialize(archive);
  if (archive.IsStoring() || !path_map_)
    return;
  const std::string& parent = GetParentPath();
  if (parent == GetSearchFiltersName())
    ReadFilters(archive);
  else
    ReadFolders(archive, parent);
}

void SetFileDestinationsParameterInfo::ReadFilters(XMLArchive& archive) {
  while (archive.CurrentName() == kPathMapping) {
    FileTreeFilterPtr filter(new FileTreeFilter);
    std::pair<std::string, bool> destination;
    {
      XMLArchive::ElementScope entry(archive, kPathMapping);
      // The filter has to be complete before the lookup below, which finds the mapping by the
      // filter's content as read.
      ReadEntryElements(archive, [&] { filter->SerializeXML(archive); });
      destination = ReadDestination(archive);
    }
    PathMap::Iterator found = path_map_->FindByFilter(filter);
    if (!found.IsValid()) {
      PathMappingPtr mapping(new PathMapping(PathMapping::kFileDestination, 0));
      mapping->SetFilter(filter);
      mapping->SetDestinationPath(FilePath(destination.first));
      mapping->SetKeepSourceFolders(destination.second);
      path_map_->Add(mapping);
    } else if (!destination.first.empty()) {
      found.GetMapping()->SetDestinationPath(FilePath(destination.first));
      found.GetMapping()->SetKeepSourceFolders(destination.second);
    } else {
      // For a filter that has a mapping, an empty destination means that the mapping is dropped.
      path_map_->Remove(found);
    }
  }
}

void SetFileDestinationsParameterInfo::ReadFolders(XMLArchive& archive, const std::string& parent) {
  while (archive.CurrentName() == kPathMapping) {
    XMLArchive::ElementScope entry(archive, kPathMapping);
    // Starts as a present directory, so the entry is a folder before its own elements are read
    // into it.
    FileKYV folder(std::string(), KYV::kPresent, FileKYV::kFolder, FileKYV::kDirectoryAttribute);
    ReadEntryElements(archive, [&] { folder.SerializeXML(archive, FilePath(parent)); });
    const std::string source = JoinSourcePath(parent, folder.GetName());
    const auto [destination, sub_path_option] = ReadDestination(archive);
    // The order matters: MoveCoveredFolders looks up the mapping stored here, and the sub-tree is
    // read after both, so a destination sent for a deeper folder replaces the one it was just
    // moved to.
    SetFolderDestination(source, destination, sub_path_option);
    if (sub_path_option && !destination.empty())
      MoveCoveredFolders(source, sub_path_option);
    const std::string next = archive.CurrentName();
    // Without recursion the sub-tree is entered and left with its entries unapplied. An element
    // other than "SubTree" after the destination is refused.
    if (next == kSubTree) {
      XMLArchive::ElementScope sub_tree(archive, kSubTree);
      if (IsRecursive())
        ReadFolders(archive, source);
    } else if (!next.empty()) {
      RefuseParameters(archive, win::ERROR_INVALID_PARAMETER);
    }
  }
}

void SetFileDestinationsParameterInfo::SetFolderDestination(const std::string& source,
                                                            const std::string& destination,
                                                            bool sub_path_option) {
  // Only kApplication mappings are searched, so a mapping of another kind for the same folder is
  // neither changed nor removed here.
  PathMap::Iterator found =
      path_map_->FindByPathAndKind(FilePath(source), PathMapping::kApplication, true);
  if (found.IsValid()) {
    if (destination.empty()) {
      path_map_->Remove(found);
      return;
    }
    found.GetMapping()->SetDestinationPath(FilePath(destination));
    found.GetMapping()->SetKeepSourceFolders(sub_path_option);
    return;
  }
  // No mapping and no destination: there is nothing to drop, and adding one would give the folder
  // an empty destination.
  if (destination.empty())
    return;
  PathMappingPtr mapping(new PathMapping(PathMapping::kApplication, 0));
  mapping->SetSourcePath(FilePath(source));
  mapping->SetDestinationPath(FilePath(destination));
  mapping->SetKeepSourceFolders(sub_path_option);
  path_map_->Add(mapping);
}

void SetFileDestinationsParameterInfo::MoveCoveredFolders(const std::string& source,
                                                          bool sub_path_option) {
  // Looked up again rather than passed in; without a mapping there is nothing for the deeper
  // folders to follow.
  const PathMappingPtr folder =
      path_map_->FindByPathAndKind(FilePath(source), PathMapping::kApplication, true).GetMapping();
  if (!folder)
    return;
  // Where the folder's mapping alone sends each path.
  const PathMapPtr alone = path_map_->CreateEmpty();
  // The map gets a copy of the mapping, so the two maps do not share one object.
  alone->Add(PathMappingPtr(new PathMapping(*folder)));
  alone->SetScriptContext(FilePath());
  // The new destinations are collected first and applied after the loop, because
  // SetFolderDestination may add to or remove from the map that is being iterated.
  std::vector<std::pair<std::string, std::string>> moved;
  for (PathMap::Iterator position = path_map_->Begin(true); position.IsValid(); ++position) {
    const PathMappingPtr mapping = position.GetMapping();
    // Only kFolder and kApplication mappings covered by this folder move. A covered kFolder
    // mapping keeps its own destination: SetFolderDestination sets a kApplication mapping for the
    // same source.
    const std::int32_t kind = mapping->GetKind();
    if ((kind != PathMapping::kFolder && kind != PathMapping::kApplication) || mapping == folder ||
        !alone->Matches(mapping->GetSourcePath(), folder))
      continue;
    moved.emplace_back(mapping->GetSourcePath().GetString(),
                       alone->MapPath(mapping->GetSourcePath(), false, false, true).GetString());
  }
  // The moved folders take over the parent's option along with their new destination.
  for (const auto& [below, destination] : moved)
    SetFolderDestination(below, destination, sub_path_option);
}
