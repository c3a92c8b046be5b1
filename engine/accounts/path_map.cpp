/*
 * Keeps path mappings by id and looks through this map first, then through the maps chained behind
 * it. Incoming mappings go through Add, which lets Merge update a matching mapping and calls
 * Insert only when Merge returns an invalid iterator; MergeFrom and Read use the same way in.
 * Lookups return iterators that name the map holding the mapping, so a change or removal reaches
 * the right link of the chain. The base class resolves no paths itself: MapPathsInText finds the
 * paths in a text and relies on a derived MapPath to place them.
 */
#include "engine/accounts/path_map.h"

#include <cstring>
#include <limits>

#include "platform/mfc/archive.h"
#include "platform/mfc/exception.h"
#include "platform/win/registry.h"
#include "shared/errors/string_utility.h"
#include "shared/logs/log.h"

namespace {

constexpr char kMapTag[4] = {'P', 't', 'h', 'M'};
constexpr win::BYTE kMapVersion = 1;

// The path a mapping's destination is handed on as: the text with its variables when it has
// them, so that the receiver keeps expanding them.
FilePath DestinationToCopy(PathMapping& mapping) {
  return mapping.HoldsVariables() ? mapping.GetDestinationText() : mapping.GetDestinationPath();
}

}  // namespace

// Iterator

PathMap::Iterator::Iterator(const PathMapPtr& map, Mappings::iterator node, bool follow_chain)
    : map_(map), node_(node), follow_chain_(follow_chain) {
  // A position at the end of an empty map would look invalid although a chained map still has
  // mappings, so it moves on at once.
  SkipEmptyMaps();
}

// Loops because several empty maps may follow each other. When the chain runs out, the iterator
// stays at the end of the last map, which IsValid reports as invalid.
void PathMap::Iterator::SkipEmptyMaps() {
  while (follow_chain_ && map_ && node_ == map_->mappings_.end() && map_->chained_) {
    map_ = map_->chained_;
    node_ = map_->mappings_.begin();
  }
}

bool PathMap::Iterator::IsValid() const {
  return map_ && node_ != map_->mappings_.end();
}

PathMappingPtr PathMap::Iterator::GetMapping() const {
  return IsValid() ? node_->second : PathMappingPtr();
}

PathMap::Iterator& PathMap::Iterator::operator++() {
  if (IsValid()) {
    ++node_;
    SkipEmptyMaps();
  }
  return *this;
}

bool PathMap::Iterator::operator==(const Iterator& other) const {
  // The maps are compared first because positions in different containers must not be compared.
  // Two iterators without a map are equal, and their nodes are left alone.
  if (map_.get() != other.map_.get())
    return false;
  return !map_ || node_ == other.node_;
}

// ChainGuard

PathMap::ChainGuard::ChainGuard(const PathMapPtr& map, const PathMapPtr& chained)
    : map_(map), previous_(map->GetChained()) {
  // previous_ holds a reference to the old chain, so it stays alive while unlinked. Nested guards
  // on one map must end in reverse order to bring back the first chain.
  map_->SetChained(chained);
}

PathMap::ChainGuard::~ChainGuard() {
  map_->SetChained(previous_);
}

// PathMap

PathMap::PathMap(Log* log) : log_(log) {}

PathMapPtr PathMap::CreateEmpty() const {
  return PathMapPtr(new PathMap);
}

bool PathMap::InitializeMachineFolders(const StatusPtr& /*status*/) {
  return false;
}

bool PathMap::Initialize(const StatusPtr& /*status*/) {
  return false;
}

// InitializeLevels calls this first, so on a plain base map it stops before counting a status
// step.
bool PathMap::InitializeMachineDrives(const StatusPtr& /*status*/) {
  return false;
}

bool PathMap::InitializeUserDrives(const StatusPtr& /*status*/, win::HKEY /*user_root*/) {
  return false;
}

bool PathMap::InitializeUserFolders(const StatusPtr& /*status*/, win::HKEY /*user_root*/) {
  return false;
}

// Stops at the first level that fails and leaves in place what was filled before. Without a user
// map the two user steps are still counted, so a successful run always advances the status by
// four.
bool PathMap::InitializeLevels(const StatusPtr& status, const PathMapPtr& user) {
  if (!InitializeMachineDrives(status))
    return false;
  status->IncrementStatus();
  if (!InitializeMachineFolders(status))
    return false;
  status->IncrementStatus();
  if (user && !user->InitializeUserDrives(status->CreateChildStatus(true), win::HKEY_CURRENT_USER))
    return false;
  status->IncrementStatus();
  if (user && !user->InitializeUserFolders(status->CreateChildStatus(true), win::HKEY_CURRENT_USER))
    return false;
  status->IncrementStatus();
  return true;
}

PathMap::Iterator PathMap::Add(const PathMappingPtr& mapping) {
  // An invalid iterator from Merge means that no existing mapping took the new one in, not that an
  // error occurred.
  Iterator merged = Merge(mapping);
  return merged.IsValid() ? merged : Insert(mapping);
}

FilePath PathMap::MapPath(const FilePath& /*path*/,
                          bool /*check_and_shorten*/,
                          bool /*use_reverse_list*/,
                          bool /*expand_variables*/) {
  return FilePath();
}

void PathMap::SetScriptContext(const FilePath& /*script_path*/) {}

bool PathMap::Matches(const FilePath& /*path*/, const PathMappingPtr& /*mapping*/) {
  return false;
}

PathMap::Iterator PathMap::Begin(bool follow_chain) {
  return Iterator(Self(), mappings_.begin(), follow_chain);
}

// Id 0 marks a mapping without a number, so it matches nothing. An own mapping hides one with the
// same id further down the chain.
PathMap::Iterator PathMap::Find(std::int32_t id) {
  if (id == 0)
    return Iterator();
  if (auto found = mappings_.find(id); found != mappings_.end())
    return Iterator(Self(), found, true);
  return chained_ ? chained_->Find(id) : Iterator();
}

template <class Test>
PathMap::Iterator PathMap::FindFirst(Test test) {
  for (Iterator position = Begin(true); position.IsValid(); ++position) {
    if (test(*position.GetMapping()))
      return position;
  }
  return Iterator();
}

PathMap::Iterator PathMap::FindMapping(const FilePath& script_path,
                                       const std::string& name,
                                       const FilePath& source_path,
                                       std::int32_t kind) {
  return FindFirst([&](const PathMapping& mapping) {
    if (mapping.GetKind() != kind || mapping.GetScriptPath() != script_path)
      return false;
    return name.empty() ? mapping.GetSourcePath() == source_path
                        : StringUtility::CompareNoCase(mapping.GetName(), name) == 0;
  });
}

PathMap::Iterator PathMap::FindByPath(const FilePath& path, bool by_source) {
  return FindFirst([&](PathMapping& mapping) {
    return (by_source ? mapping.GetSourcePath() : mapping.GetDestinationPath()) == path;
  });
}

PathMap::Iterator PathMap::FindByPathAndKind(const FilePath& path,
                                             std::int32_t kind,
                                             bool by_source) {
  // The kind is changed on a copy, so the caller's path keeps its own.
  FilePath absolute(path);
  absolute.SetKind(FilePath::kDriveAbsolute);
  return FindFirst([&](PathMapping& mapping) {
    return mapping.GetKind() == kind &&
           (by_source ? mapping.GetSourcePath() : mapping.GetDestinationPath()) == absolute;
  });
}

PathMap::Iterator PathMap::FindByFilter(const FileTreeFilterPtr& filter) {
  if (!filter)
    return Iterator();
  return FindFirst([&](const PathMapping& mapping) {
    return mapping.GetFilter() && FileTreeFilter::IsSameAs(*mapping.GetFilter(), *filter);
  });
}

void PathMap::Remove(Iterator& position) {
  if (!position.IsValid())
    return;
  // The holder may be a chained map, and the erase must happen there. The extra reference to the
  // mapping keeps it alive for the log line after the erase.
  const PathMapPtr holder = position.GetMap();
  const PathMappingPtr removed = position.GetMapping();
  // The step forward comes before the erase, which invalidates the iterator to the erased node but
  // not the one to its successor.
  Iterator next = position;
  ++next;
  holder->mappings_.erase(position.GetNode());
  LogMapping("Removed", *removed);
  position = next;
}

void PathMap::Clear(bool with_chain) {
  mappings_.clear();
  if (with_chain && chained_)
    chained_->Clear(true);
}

PathMap::Iterator PathMap::Insert(const PathMappingPtr& mapping) {
  std::int32_t id = mapping->GetId();
  // An id is kept only if it is free in this map and down the chain; otherwise the kind decides on
  // the number.
  if (id != 0 && !Find(id).IsValid()) {
    // The counter moves past an id that is taken over, so later numbers cannot collide with it:
    // with next_id_ at 1000, an incoming 1005 makes it 1006. The largest id is left out because
    // adding one would overflow.
    if (id >= next_id_ && id < std::numeric_limits<std::int32_t>::max())
      next_id_ = id + 1;
  } else {
    switch (mapping->GetKind()) {
      case PathMapping::kDrive: {
        const std::string& source = mapping->GetSourcePath().GetString();
        const char letter = source.empty() ? '\0' : static_cast<char>(source[0] | 0x20);
        if (letter >= 'a' && letter <= 'z')
          id = letter - 'a' + 1;
        break;
      }
      case PathMapping::kScript:
      case PathMapping::kApplication:
      case PathMapping::kFileDestination:
        id = next_id_++;
        break;
      default:
        break;
    }
    mapping->SetId(id);
  }
  // A mapping that names a script but no source borrows the source, its title and its volume type
  // from the script mapping of the same script and name, if there is one.
  if (mapping->GetSourcePath().IsEmpty() && !mapping->GetScriptPath().IsEmpty()) {
    Iterator script =
        FindMapping(mapping->GetScriptPath(), mapping->GetName(), FilePath(), PathMapping::kScript);
    if (script.IsValid()) {
      const PathMappingPtr found = script.GetMapping();
      mapping->SetSourcePath(found->GetSourcePath());
      mapping->SetSourceTitle(found->GetSourceTitle());
      mapping->SetSourceVolumeType(found->GetSourceVolumeType());
    }
  }
  // Replaces an own entry with this id, for instance an incomplete drive that Merge declined to
  // keep. An entry down the chain stays but is hidden from Find.
  mappings_[id] = mapping;
  LogMapping("Added", *mapping);
  return Find(id);
}

// Returns the mapping that now stands for the incoming one, or an invalid iterator to make Add
// insert it. Except for applications, the existing object is kept and updated, so pointers to it
// see the change.
PathMap::Iterator PathMap::Merge(const PathMappingPtr& mapping) {
  PathMapping& incoming = *mapping;
  switch (incoming.GetKind()) {
    case PathMapping::kDrive: {
      Iterator found = Find(incoming.GetId());
      if (!found.IsValid())
        return Iterator();
      const PathMappingPtr existing = found.GetMapping();
      // A complete incoming drive wins even over a complete existing one. The old destination
      // title no longer fits, so it is cleared before the titles are refreshed.
      if (incoming.IsComplete() && existing->GetKind() == incoming.GetKind()) {
        existing->SetDestinationPath(DestinationToCopy(incoming));
        existing->SetDestinationTitle(std::string());
        existing->SetDestinationVolumeType(existing->GetSourceVolumeType());
        existing->RefreshTitles(false);
        LogMapping("Merged", *existing);
        return found;
      }
      // An incomplete incoming drive cannot displace a complete one. If both are incomplete,
      // Insert puts the incoming one in.
      return existing->IsComplete() ? found : Iterator();
    }
    case PathMapping::kFolder: {
      Iterator found = Find(incoming.GetId());
      if (!found.IsValid() || found.GetMapping()->GetKind() != PathMapping::kFolder)
        return Iterator();
      const PathMappingPtr existing = found.GetMapping();
      // For folders the first complete destination wins: a later one is ignored, yet the existing
      // mapping is still returned so that Add does not insert a duplicate.
      if (!existing->IsComplete()) {
        existing->SetDestinationPath(DestinationToCopy(incoming));
        existing->SetDestinationTitle(incoming.GetDestinationTitle());
        existing->SetDestinationVolumeType(incoming.GetDestinationVolumeType());
        LogMapping("Merged", *existing);
      }
      return found;
    }
    case PathMapping::kScript: {
      Iterator found = FindMapping(incoming.GetScriptPath(), incoming.GetName(),
                                   incoming.GetSourcePath(), PathMapping::kScript);
      if (!found.IsValid())
        return Iterator();
      const PathMappingPtr existing = found.GetMapping();
      // An empty incoming destination does not wipe out the one already known.
      if (!incoming.GetDestinationPath().IsEmpty())
        existing->SetDestinationPath(DestinationToCopy(incoming));
      existing->SetDestinationTitle(incoming.GetDestinationTitle());
      existing->SetDestinationVolumeType(incoming.GetDestinationVolumeType());
      LogMapping("Merged", *existing);
      return found;
    }
    case PathMapping::kApplication: {
      Iterator found;
      // The source path identifies an application if it is known; otherwise script and name do.
      // With neither, nothing is found and the mapping is inserted as new.
      if (!incoming.GetSourcePath().IsEmpty())
        found = FindByPathAndKind(incoming.GetSourcePath(), PathMapping::kApplication, true);
      else if (!incoming.GetScriptPath().IsEmpty())
        found = FindMapping(incoming.GetScriptPath(), incoming.GetName(), FilePath(),
                            PathMapping::kApplication);
      if (!found.IsValid())
        return Iterator();
      // The whole mapping is exchanged in its node, so it must take over the old id first;
      // otherwise its id and its key in the map would differ.
      incoming.SetId(found.GetMapping()->GetId());
      found.GetNode()->second = mapping;
      LogMapping("Merged", incoming);
      return found;
    }
    case PathMapping::kFileDestination: {
      // The filter identifies a file destination; without one nothing matches, and Insert numbers
      // the mapping.
      Iterator found = FindByFilter(incoming.GetFilter());
      if (!found.IsValid())
        return Iterator();
      const PathMappingPtr existing = found.GetMapping();
      existing->SetDestinationPath(DestinationToCopy(incoming));
      existing->SetDestinationTitle(incoming.GetDestinationTitle());
      existing->SetDestinationVolumeType(incoming.GetDestinationVolumeType());
      existing->SetKeepSourceFolders(incoming.GetKeepSourceFolders());
      LogMapping("Merged", *existing);
      return found;
    }
    default:
      return Iterator();
  }
}

// The mappings are handed over by pointer, so an inserted one is shared by both maps, unlike the
// copies that Assign makes.
void PathMap::MergeFrom(PathMap& other, bool drop_incomplete) {
  for (Iterator position = other.Begin(true); position.IsValid(); ++position) {
    const PathMappingPtr mapping = position.GetMapping();
    // Incomplete drives are skipped in either mode. With drop_incomplete, a complete drive must
    // also have its id in this map or its chain.
    if (mapping->GetKind() == PathMapping::kDrive &&
        (!mapping->IsComplete() || (drop_incomplete && !Find(mapping->GetId()).IsValid())))
      continue;
    Iterator added = Add(mapping);
    // Completeness is tested after Add because merging may have supplied the missing destination,
    // or the existing mapping may already have had one.
    if (drop_incomplete && added.IsValid() && !added.GetMapping()->IsComplete())
      Remove(added);
  }
}

bool PathMap::AllComplete() {
  for (Iterator position = Begin(true); position.IsValid(); ++position) {
    const PathMappingPtr mapping = position.GetMapping();
    if (mapping->GetKind() != PathMapping::kDrive && !mapping->IsComplete())
      return false;
  }
  return true;
}

PathMapPtr PathMap::CreateChained() {
  // Drops the previous link. CreateEmpty is virtual, so a derived map that overrides it gets a
  // chained map of its own choosing.
  chained_ = CreateEmpty();
  return chained_;
}

bool PathMap::ContainsInChain(const PathMap* map) const {
  // Starts behind this map, so the map itself does not count. The chain must not form a loop, or
  // this walk and the recursion in GetCount and Clear would not end.
  for (const PathMap* link = chained_.get(); link; link = link->chained_.get()) {
    if (link == map)
      return true;
  }
  return false;
}

bool PathMap::IsEmpty(bool with_chain) const {
  return GetCount(with_chain) == 0;
}

int PathMap::GetCount(bool with_chain) const {
  int count = static_cast<int>(mappings_.size());
  if (with_chain && chained_)
    count += chained_->GetCount(true);
  return count;
}

void PathMap::Assign(const PathMap& other) {
  // Copying a map onto itself would clear the mappings before they could be copied.
  if (this == &other)
    return;
  log_ = other.log_;
  next_id_ = other.next_id_;
  mappings_.clear();
  for (const auto& [id, mapping] : other.mappings_)
    mappings_[id] = PathMappingPtr(new PathMapping(*mapping));
  if (!other.chained_) {
    chained_ = PathMapPtr();
    return;
  }
  // An existing chained map is reused, so others that hold it see the new contents.
  if (!chained_)
    CreateChained();
  chained_->Assign(*other.chained_);
}

void PathMap::LogMapping(const std::string& verb, const PathMapping& mapping) const {
  if (log_)
    mapping.Dump(log_, "PathMap::" + verb + " path mapping:");
}

std::string PathMap::MapPathsInText(const std::string& text,
                                    const std::string& extra_delimiters,
                                    bool short_form) {
  // A space is not a terminator unless the caller passes it, since unquoted paths may contain
  // spaces.
  const std::string terminators = extra_delimiters + "\t\r\n/*?\"<>|";
  std::string result;
  std::size_t copy = 0;
  // Starts at 1 because a drive path needs a letter before the colon, and text[colon - 1] must
  // exist.
  std::size_t search = 1;
  while (search < text.size()) {
    const std::size_t colon = text.find(":\\", search);
    if (colon == std::string::npos)
      break;
    const char before = static_cast<char>(text[colon - 1] | 0x20);
    // No drive letter precedes the colon, so the text up to and including the backslash is copied
    // unchanged.
    if (before < 'a' || before > 'z') {
      result.append(text, copy, colon + 2 - copy);
      copy = search = colon + 2;
      continue;
    }
    const std::size_t start = colon - 1;
    const bool quoted = start > 0 && text[start - 1] == '"';
    // In run C:\a.txt /q the colon is at 5 and the path starts at 4. With a space as extra
    // delimiter it ends at 12; without one it ends at the slash at 13, and trimming the space
    // brings it back to 12. A missing closing quote makes the path run to the end of the text.
    std::size_t end =
        quoted ? text.find('"', colon + 2) : text.find_first_of(terminators, colon + 2);
    const bool closing_quote = quoted && end != std::string::npos;
    if (end == std::string::npos)
      end = text.size();
    std::size_t path_end = end;
    while (path_end > colon + 2 && text[path_end - 1] == ' ')
      --path_end;
    result.append(text, copy, start - copy);

    const FilePath found(text.substr(start, path_end - start));
    std::string mapped = MapPath(found, short_form, false, true).GetString();
    // A path the map cannot place stays as it was rather than vanishing from the text.
    if (mapped.empty())
      mapped = found.GetString();
    copy = path_end;
    if (short_form && quoted) {
      // The opening quote was copied with the text before the path, so it is taken off again; the
      // closing one is skipped by moving copy past it.
      result.pop_back();
      if (closing_quote)
        copy = end + 1;
    } else if (!short_form && !quoted && !extra_delimiters.empty() &&
               mapped.find_first_of(extra_delimiters) != std::string::npos) {
      mapped = '"' + mapped + '"';
    }
    result += mapped;
    // The search goes on in the original text, so mapped paths are not mapped a second time.
    search = copy;
  }
  result.append(text, copy, std::string::npos);
  return result;
}

void PathMap::Serialize(mfc::CArchive& archive) {
  if (archive.IsStoring()) {
    Write(archive);
    // Write calls itself for the chain, so the flush waits here until the whole record is written.
    archive.Flush();
  } else {
    Read(archive, 1);
  }
}

void PathMap::Write(mfc::CArchive& archive) {
  archive.Write(kMapTag, sizeof kMapTag);
  archive << kMapVersion << static_cast<win::LONG>(mappings_.size());
  for (auto& [id, mapping] : mappings_)
    mapping->Serialize(archive);
  // One byte tells the reader whether another complete record, with its own tag, follows for the
  // chained map.
  archive << static_cast<win::BYTE>(chained_ ? 1 : 0);
  if (chained_)
    chained_->Write(archive);
}

void PathMap::Read(mfc::CArchive& archive, int depth) {
  char tag[sizeof kMapTag] = {};
  win::BYTE version = 0;
  // The version is read only once the tag matches. Depth starts at 1, so a ninth map is refused
  // before its tag is read.
  if (depth > kMostChainDepth || archive.Read(tag, sizeof tag) != sizeof tag ||
      std::memcmp(tag, kMapTag, sizeof tag) != 0 || (archive >> version, version != kMapVersion))
    mfc::AfxThrowArchiveException(mfc::CArchiveException::badSchema);
  win::LONG count = 0;
  archive >> count;
  // One by one: a damaged count ends at the end of the archive, not in a huge allocation.
  for (win::LONG i = 0; i < count; ++i) {
    PathMappingPtr mapping(new PathMapping(0, 0));
    mapping->Serialize(archive);
    // Add may merge or renumber, so the map can end up with fewer mappings than the record's
    // count. Mappings added before an exception stay in the map.
    Add(mapping);
  }
  win::BYTE chained = 0;
  archive >> chained;
  if (!chained)
    return;
  // A chained map already present takes in the record's next level instead of being replaced.
  PathMapPtr target = chained_ ? chained_ : CreateChained();
  target->Read(archive, depth + 1);
}

bool PathMap::HasValidApplicationPaths() {
  // Unlike AllComplete, this does not follow the chain, so incomplete mappings further down do not
  // matter, and an empty map answers true.
  for (Iterator at = Begin(false); at.IsValid(); ++at) {
    const PathMappingPtr mapping = at.GetMapping();
    if (mapping->GetKind() != 1 && !mapping->IsComplete())
      return false;
  }
  return true;
}
