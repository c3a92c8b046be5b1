/*
 * Builds, searches, selects, prunes, merges and stores a tree of account profiles in which each
 * node owns its children and points back to its parent. Lookups go by case-insensitive name or by
 * backslash-separated path, and inserts keep siblings sorted so that a binary search can find
 * them. Selection starts on single nodes or subtrees; UpdateStates then derives the state of the
 * groups from their members, and filtered writing and pruning rely on those group states being
 * current. The binary reader and the XML reader both limit depth and width while they rebuild
 * nodes recursively. Merging walks the other tree, finds each counterpart by path and finishes by
 * recomputing the group states.
 */
#include "engine/accounts/account_profile_tree.h"

#include <cstring>

#include "engine/kyvfile/kyv_image_list.h"
#include "engine/request/option_names.h"
#include "engine/request/options_manager.h"
#include "engine/request/tree_parameter_info.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/exception.h"
#include "platform/win/error.h"
#include "shared/errors/string_utility.h"
#include "shared/paths/settings_path.h"
#include "shared/xml/xml_archive.h"
#include "shared/xml/xml_archive_exception.h"

namespace {

using Node = AccountProfileTree::Node;
using Object = AccountProfileObject;

// Four bytes without a terminating zero, so they are written and compared by size and not as a
// string.
constexpr char kTag[4] = {'A', 'P', 'T', 'R'};
// Serialize accepts exactly this version when reading, so a new number makes every record stored
// with the old one unreadable unless the reader learns both.
constexpr win::BYTE kVersion = 1;
constexpr char kObjectElement[] = "AccountProfileObject";
constexpr char kSubTreeElement[] = "SubTree";

// The node names of a path, from the top down.
std::vector<std::string> NamesOf(const std::string& path) {
  std::vector<std::string> names;
  for (SettingsPath rest(path); !rest.IsEmpty(); rest.RemoveRoot()) {
    std::string name = rest.GetRoot();
    // Empty names are dropped, so they never take part in a lookup and never create a group.
    if (!name.empty())
      names.push_back(std::move(name));
  }
  return names;
}

// The one ordering used for sorting and for equality. Sorted inserts and the binary search must
// both go through it, or FindChild loses its fast path.
int CompareNames(const std::string& first, const std::string& second) {
  return StringUtility::ToUpper(first).compare(StringUtility::ToUpper(second));
}

// The first position whose child's name is not less than `name`.
std::size_t LowerBound(const Node& node, const std::string& name) {
  // The binary search expects sorted children. In B, D, F the name "d" gives position 1 and "E"
  // gives position 2; a name above them all gives 3, the end.
  std::size_t lo = 0;
  std::size_t hi = node.children.size();
  while (lo < hi) {
    const std::size_t mid = (lo + hi) / 2;
    if (CompareNames(node.children[mid]->value.GetName(), name) < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

// Takes ownership of the child and links it to its new parent. Among equal names the new child
// lands in front. The returned reference survives later inserts, since the vector moves the owning
// pointers and not the nodes.
Node& InsertOwned(Node& node, std::unique_ptr<Node> child) {
  child->parent = &node;
  // The position is found before the child is moved from, because its name is needed for the
  // search.
  const std::size_t at = LowerBound(node, child->value.GetName());
  return **node.children.insert(node.children.begin() + static_cast<std::ptrdiff_t>(at),
                                std::move(child));
}

// Never returns, so callers need no path after a refusal.
[[noreturn]] void RefuseArchive() {
  mfc::AfxThrowArchiveException(mfc::CArchiveException::badSchema);
}

// Record layout: the node's value, the number of children that follow, then each child in the same
// layout. The node itself is written without asking the filter, so the root is always present.
void WriteNode(mfc::CArchive& archive,
               const Node& node,
               const AccountProfileTree::ExportFilter& filter) {
  node.value.Write(archive);
  // The count must equal the number of children written below, so both loops ask the same filter;
  // a mismatch would make the reader take one node's data for another's.
  win::LONG count = 0;
  for (const auto& child : node.children)
    count += filter.Passes(*child) ? 1 : 0;
  archive << count;
  for (const auto& child : node.children) {
    if (filter.Passes(*child))
      WriteNode(archive, *child, filter);
  }
}

// Replaces the node's children in place. If reading throws part way, the nodes read so far stay in
// the tree.
void ReadNode(mfc::CArchive& archive, Node& node, int depth) {
  node.children.clear();
  node.value.Read(archive);
  win::LONG count = 0;
  archive >> count;
  // Checked before anything is allocated. The root has depth 0, so a node at depth 64 may exist
  // but may not have children.
  if (count < 0 || count > AccountProfileTree::kMostChildren ||
      (count > 0 && depth >= AccountProfileTree::kMostDepth))
    RefuseArchive();
  for (win::LONG i = 0; i < count; ++i) {
    auto child = std::make_unique<Node>();
    child->parent = &node;
    // Appended rather than sorted, because the name is unknown until the child is read; this is
    // why FindChild also needs its linear scan.
    node.children.push_back(std::move(child));
    ReadNode(archive, *node.children.back(), depth + 1);
  }
}

// Works from the leaves up: each child is brought up to date before its state is counted. A node
// without children keeps its own state.
void UpdateNode(Node& node) {
  if (node.children.empty())
    return;
  bool selected = false;
  bool unselected = false;
  bool partly = false;
  for (auto& child : node.children) {
    UpdateNode(*child);
    switch (child->value.GetState()) {
      case Object::Selected:
        selected = true;
        break;
      case Object::Unselected:
        unselected = true;
        break;
      case Object::PartlySelected:
        partly = true;
        break;
      default:
        break;
    }
  }
  // A mix gives PartlySelected and only unselected members give Unselected. When all members are
  // selected, an Unselected group becomes only PartlySelected, while a group already Selected
  // stays so. The difference matters in a merge, where a Selected group selects its whole subtree.
  if (partly || (selected && unselected))
    node.value.SetState(Object::PartlySelected);
  else if (unselected)
    node.value.SetState(Object::Unselected);
  else if (node.value.GetState() == Object::Unselected)
    node.value.SetState(Object::PartlySelected);
}

// Removes matching children and then recomputes the container from what is left. With members x
// Selected and y Unselected, a search for Selected erases x, and the group, left with y alone,
// becomes Unselected.
Object::State PruneNode(Node& node, const TFind<Object>& search) {
  if (!node.value.IsContainer())
    return node.value.GetState();
  bool kept = false;
  for (auto it = node.children.begin(); it != node.children.end();) {
    // The match is made on the state the child has before its own members are pruned. A group that
    // turns Unselected during this pass therefore stays in the tree.
    if (search.Matches((*it)->value)) {
      it = node.children.erase(it);
      continue;
    }
    (*it)->value.SetState(PruneNode(**it, search));
    kept |= (*it)->value.GetState() != Object::Unselected;
    ++it;
  }
  // Also applies to a container left without children.
  if (!kept)
    node.value.SetState(Object::Unselected);
  return node.value.GetState();
}

// Whether the node, once its members are looked at, is a group of orphans only.
bool MarkOrphans(Node& node) {
  // Starts true, so a container without children counts as orphans only.
  bool all_orphans = true;
  for (auto& child : node.children) {
    const bool orphan = child->value.IsContainer()
                            ? (MarkOrphans(*child), child->value.IsOrphanGroup())
                            : child->value.IsOrphan();
    // No early exit: every child must be visited so that nested groups are marked even when this
    // one is not.
    all_orphans &= orphan;
  }
  if (all_orphans)
    node.value.SetKind(Object::OrphanGroup);
  return all_orphans;
}

}  // namespace

// The copy's own parent stays null and whoever inserts it must set it; each copied child is linked
// to the copy, not to the source's node.
AccountProfileTree::Node::Node(const Node& other) : value(other.value) {
  children.reserve(other.children.size());
  for (const auto& child : other.children) {
    children.push_back(std::make_unique<Node>(*child));
    children.back()->parent = this;
  }
}

AccountProfileTree::ExportFilter::ExportFilter(bool everything)
    : everything_(everything), use_orphans_(false) {
  if (!everything) {
    // Without an options manager orphans are left out.
    OptionsManager* options = OptionsManager::GetInstance();
    use_orphans_ = options && options->GetBoolOption(option_names::kUseOrphanAccountProfiles);
  }
}

// A PartlySelected object passes even as an orphan; the orphan rule applies to Selected ones
// alone.
bool AccountProfileTree::ExportFilter::Passes(const AccountProfileObject& object) const {
  return everything_ || object.GetState() == Object::PartlySelected ||
         (object.GetState() == Object::Selected && (!object.IsOrphan() || use_orphans_));
}

// A container must pass by its own state and also hold a passing profile somewhere below, so a
// selected group with nothing but excluded orphans is not written. An Unselected container is
// dropped with its whole subtree, so group states must be up to date first.
bool AccountProfileTree::ExportFilter::Passes(const Node& node) const {
  return everything_ || (Passes(node.value) && (!node.value.IsContainer() ||
                                                AccountProfileTree::HasSelection(node, this)));
}

// Visits the current node's children first, then climbs to the nearest level with an unvisited
// child. For A with children B and C, where B has D, the order is A, B, D, C. The stack holds node
// pointers and positions, so children must not be added or removed during a walk.
void AccountProfileTree::Walker::Advance() {
  if (!current_)
    return;
  stack_.emplace_back(current_, 0);
  while (!stack_.empty()) {
    auto& [node, position] = stack_.back();
    if (position < node->children.size()) {
      // The position is advanced inside the stack entry, so the next return to this level goes on
      // with the following sibling.
      current_ = node->children[position++].get();
      return;
    }
    stack_.pop_back();
  }
  current_ = nullptr;
}

AccountProfileTree::AccountProfileTree() : root_(std::make_unique<Node>()) {}

AccountProfileTree::AccountProfileTree(const AccountProfileTree& other)
    : ReferenceCounter(other), root_(std::make_unique<Node>(*other.root_)) {}

// The copy is complete before the old root is released, so a failed copy leaves this tree as it
// was. Node pointers and references into the old tree are invalid afterwards.
AccountProfileTree& AccountProfileTree::operator=(const AccountProfileTree& other) {
  if (this != &other)
    root_ = std::make_unique<Node>(*other.root_);
  return *this;
}

AccountProfileTree::~AccountProfileTree() = default;

void AccountProfileTree::Serialize(mfc::CArchive& archive, const ExportFilter* filter) {
  if (archive.IsStoring()) {
    archive.Write(kTag, sizeof kTag);
    archive << kVersion;
    WriteNode(archive, *root_, filter ? *filter : ExportFilter(true, true));
    return;
  }
  char tag[sizeof kTag] = {};
  win::BYTE version = 0;
  // A short read is refused as well as a wrong tag; both happen before the present nodes are
  // touched.
  if (archive.Read(tag, sizeof tag) != sizeof tag || std::memcmp(tag, kTag, sizeof tag) != 0)
    RefuseArchive();
  archive >> version;
  if (version != kVersion)
    RefuseArchive();
  ReadNode(archive, *root_, 0);
}

void AccountProfileTree::WriteXML(XMLArchive& archive) {
  SerializeXML(archive, *root_, TreeParameterInfo(std::string(), false, true, false, false));
}

void AccountProfileTree::SerializeXML(XMLArchive& archive,
                                      Node& node,
                                      const TreeParameterInfo& request) {
  if (archive.IsLoading()) {
    ReadNodeXML(archive, node, request.IsRecursive(), 0);
    return;
  }
  // Sibling objects share one element name: all of them are kept.
  const bool replace = archive.GetReplaceSameNamed();
  archive.SetReplaceSameNamed(false);
  // The caller's replace setting is put back afterwards, since the archive may go on to write
  // other elements.
  WriteNodeXML(archive, node, request);
  archive.SetReplaceSameNamed(replace);
}

void AccountProfileTree::WriteNodeXML(XMLArchive& archive,
                                      Node& node,
                                      const TreeParameterInfo& request) {
  auto write_object = [&](Node& object_node) {
    KYVImageList* images = request.GetImageList();
    // A missing icon is looked up by kind and stored in the node, so writing can change the tree
    // and a later write reuses the icon.
    if (images && object_node.value.GetIcon() < 0)
      object_node.value.SetIcon(images->MapIconIndex(object_node.value.GetKind()));
    object_node.value.Serialize(archive, &request);
  };
  if (request.IsParentDataOnly()) {
    XMLArchive::ElementScope object(archive, kObjectElement);
    write_object(node);
    return;
  }
  for (auto& child : node.children) {
    // Skips the whole subtree, so a selected profile below an Unselected group is not written;
    // call UpdateStates first.
    if (request.IsSelectedOnly() && child->value.GetState() == Object::Unselected)
      continue;
    XMLArchive::ElementScope object(archive, kObjectElement);
    write_object(*child);
    // The element is written even when the request is not recursive, so that a reader can tell
    // that the node has children.
    if (!child->children.empty()) {
      XMLArchive::ElementScope sub_tree(archive, kSubTreeElement);
      if (request.IsRecursive())
        WriteNodeXML(archive, *child, request);
    }
  }
}

// Adds to the children already there instead of replacing them, unlike the binary reader, and
// sorts each object by name.
void AccountProfileTree::ReadNodeXML(XMLArchive& archive, Node& node, bool recurse, int depth) {
  std::int32_t count = 0;
  while (archive.CurrentName() == kObjectElement) {
    // The root's children are read at depth 0, so objects at depth 63 are the last accepted. This
    // gives the same 64 levels below the root as the binary form.
    if (depth >= kMostDepth || ++count > kMostChildren)
      throw XMLArchiveException(XMLArchiveException::kReadFailed, &archive,
                                win::ERROR_INVALID_DATA);
    auto child = std::make_unique<Node>();
    XMLArchive::ElementScope object(archive, kObjectElement);
    const bool search = archive.GetSearchByName();
    archive.SetSearchByName(true);
    // Read before the insertion below, which needs the name to find the position.
    child->value.Serialize(archive, nullptr);
    archive.SetSearchByName(search);
    if (archive.CurrentName() == kSubTreeElement) {
      XMLArchive::ElementScope sub_tree(archive, kSubTreeElement);
      if (recurse)
        ReadNodeXML(archive, *child, recurse, depth + 1);
    }
    InsertOwned(node, std::move(child));
  }
}

// Tries the binary search first and accepts its result only if the name really matches.
AccountProfileTree::Node* AccountProfileTree::FindChild(const Node& node, const std::string& name) {
  const std::size_t at = LowerBound(node, name);
  if (at < node.children.size() && CompareNames(node.children[at]->value.GetName(), name) == 0)
    return node.children[at].get();
  // A tree read from an archive keeps the stored order, which need not be sorted.
  for (const auto& child : node.children) {
    if (CompareNames(child->value.GetName(), name) == 0)
      return child.get();
  }
  return nullptr;
}

AccountProfileTree::Node& AccountProfileTree::InsertChild(Node& node, const Node& child) {
  return InsertOwned(node, std::make_unique<Node>(child));
}

AccountProfileTree::Node& AccountProfileTree::AppendChild(Node& node, const Node& child) {
  node.children.push_back(std::make_unique<Node>(child));
  node.children.back()->parent = &node;
  return *node.children.back();
}

// Compares addresses, not names, among the direct children only. The node and its subtree are
// destroyed, so pointers to them must not be used again.
void AccountProfileTree::EraseChild(Node& node, const Node* child) {
  std::erase_if(node.children, [child](const auto& owned) { return owned.get() == child; });
}

AccountProfileTree::Node* AccountProfileTree::FindByPath(const std::string& path) const {
  Node* node = root_.get();
  for (const std::string& name : NamesOf(path)) {
    node = FindChild(*node, name);
    if (!node)
      return nullptr;
  }
  return node;
}

// A node without a parent yields an empty path, which is why the root's name never appears. For
// root, A, B the path of B is "A\B", which FindByPath resolves again.
std::string AccountProfileTree::PathOf(const Node& node) {
  if (!node.parent)
    return std::string();
  std::string parent = PathOf(*node.parent);
  return parent.empty() ? node.value.GetName() : parent + '\\' + node.value.GetName();
}

AccountProfileTree::Node& AccountProfileTree::InsertAtPath(const AccountProfileObject& object,
                                                           const std::string& parent_path) {
  Node* node = root_.get();
  for (const std::string& name : NamesOf(parent_path)) {
    Node* child = FindChild(*node, name);
    // Missing steps become plain unselected groups: with an empty tree and the parent path "A\B",
    // A is made below the root and B below A before the object is placed.
    if (!child)
      child = &InsertOwned(
          *node, std::make_unique<Node>(Object(name, {}, {}, Object::Group, Object::Unselected)));
    node = child;
  }
  if (Node* existing = FindChild(*node, object.GetName())) {
    existing->value = object;
    return *existing;
  }
  return InsertOwned(*node, std::make_unique<Node>(object));
}

// An existing child of that name is returned as it is, whatever its kind. The group getters come
// through here, so merely asking for a group can add it to the tree.
AccountProfileTree::Node& AccountProfileTree::FindOrInsertGroup(Node& parent,
                                                                Object::GroupName group,
                                                                Object::Kind kind) {
  const std::string& name = Object::GetGroupName(group);
  if (Node* found = FindChild(parent, name))
    return *found;
  return InsertOwned(parent,
                     std::make_unique<Node>(Object(name, {}, {}, kind, Object::Unselected)));
}

AccountProfileTree::Node& AccountProfileTree::GetAllProfilesGroup() {
  return FindOrInsertGroup(*root_, Object::kAllProfilesName, Object::AllProfiles);
}

AccountProfileTree::Node& AccountProfileTree::GetDomainProfilesGroup() {
  return FindOrInsertGroup(GetAllProfilesGroup(), Object::kDomainProfilesName, Object::Group);
}

AccountProfileTree::Node& AccountProfileTree::GetLocalProfilesGroup() {
  return FindOrInsertGroup(GetAllProfilesGroup(), Object::kLocalProfilesName, Object::Group);
}

AccountProfileTree::Node& AccountProfileTree::GetSpecialProfilesGroup() {
  return FindOrInsertGroup(GetAllProfilesGroup(), Object::kSpecialProfilesName, Object::Group);
}

AccountProfileTree::Node& AccountProfileTree::AddToGroup(Node& group,
                                                         const AccountProfileObject& object) {
  if (Node* existing = FindChild(group, object.GetName())) {
    existing->value.MergeFrom(object);
    return *existing;
  }
  return InsertOwned(group, std::make_unique<Node>(object));
}

AccountProfileTree::Node& AccountProfileTree::AddToDomainGroup(const AccountProfileObject& object) {
  return AddToGroup(GetDomainProfilesGroup(), object);
}

AccountProfileTree::Node& AccountProfileTree::AddToLocalGroup(const AccountProfileObject& object) {
  return AddToGroup(GetLocalProfilesGroup(), object);
}

AccountProfileTree::Node& AccountProfileTree::AddToSpecialGroup(
    const AccountProfileObject& object) {
  return AddToGroup(GetSpecialProfilesGroup(), object);
}

// The subgroup entry goes through AddToDomainGroup, so a second profile of the same domain merges
// into the existing subgroup instead of making another.
AccountProfileTree::Node& AccountProfileTree::AddToDomainSubgroup(
    const AccountProfileObject& object) {
  Node& subgroup = AddToDomainGroup(
      Object(object.GetDomain(), object.GetDomain(), {}, Object::Group, Object::Unselected));
  if (Node* existing = FindChild(subgroup, object.GetName()))
    return *existing;
  return InsertOwned(subgroup, std::make_unique<Node>(object));
}

bool AccountProfileTree::SetAllSelected(bool selected) {
  return SetSubtreeSelected(*root_, selected, false);
}

// Every descendant is visited even after a change was found. The states of the ancestors are not
// adjusted; UpdateStates does that.
bool AccountProfileTree::SetSubtreeSelected(Node& node, bool selected, bool include_node) {
  const Object::State state = selected ? Object::Selected : Object::Unselected;
  bool changed = false;
  if (include_node && node.value.GetState() != state) {
    node.value.SetState(state);
    changed = true;
  }
  for (auto& child : node.children)
    changed |= SetSubtreeSelected(*child, selected, true);
  return changed;
}

void AccountProfileTree::UpdateStates() {
  UpdateNode(*root_);
}

bool AccountProfileTree::HasSelection(const ExportFilter* filter) const {
  return HasSelection(*root_, filter);
}

bool AccountProfileTree::HasSelection(const Node& node, const ExportFilter* filter) {
  for (const auto& child : node.children) {
    // With a filter only profiles count, so a selected but empty group is no selection. The object
    // form of Passes is used here; the node form would call back into this method.
    const Object& value = child->value;
    if (filter ? !value.IsContainer() && filter->Passes(value)
               : value.GetState() == Object::Selected || value.GetState() == Object::PartlySelected)
      return true;
    if (HasSelection(*child, filter))
      return true;
  }
  return false;
}

// The group states are recomputed after the walk, since merging changes members deep in the tree.
// The result covers selection changes and insertions, not what MergeFrom or the recomputation
// alters.
bool AccountProfileTree::Merge(const AccountProfileTree& other, bool group_rules, bool all_nodes) {
  const bool changed = MergeNode(*other.root_, group_rules, all_nodes);
  UpdateStates();
  return changed;
}

// Handles one node of the other tree and then its members, parents first. The other root has an
// empty path and so always meets this root; if it is Selected, this whole tree is selected.
bool AccountProfileTree::MergeNode(const Node& other, bool group_rules, bool all_nodes) {
  bool changed = false;
  const bool selected = other.value.GetState() == Object::Selected;
  if (all_nodes || selected) {
    const std::string path = PathOf(other);
    if (Node* mine = FindByPath(path)) {
      if (selected)
        changed |= SetSubtreeSelected(*mine, true, true);
      if (other.value.IsValid())
        mine->value.MergeFrom(other.value);
    } else if (group_rules) {
      // Under the group rules nothing is inserted: a missing group or profile can only select
      // nodes that already exist here.
      if (selected)
        changed |= other.value.IsContainer() ? SelectGroupMembers(path) : SelectByGroupRules(other);
    } else {
      // Only the value is inserted; the children follow through the recursion below. A parent that
      // was not merged itself is created as an unselected group, which the final UpdateStates
      // corrects.
      InsertAtPath(other.value, other.parent ? PathOf(*other.parent) : std::string());
      changed = true;
    }
  }
  // Containers are entered even when not selected themselves, as a selected profile may lie below.
  if (other.value.IsContainer()) {
    for (const auto& child : other.children)
      changed |= MergeNode(*child, group_rules, all_nodes);
  }
  return changed;
}

// Stands in for a group missing here by selecting the profiles directly inside its parent. For the
// missing "A\B\C" these are the non-container children of "A\B"; sibling groups are left alone.
bool AccountProfileTree::SelectGroupMembers(const std::string& path) {
  std::vector<std::string> names = NamesOf(path);
  // A path of one name would have the root as its parent, and nothing is selected for it.
  if (names.size() < 2)
    return false;
  names.pop_back();
  std::string parent_path;
  for (const std::string& name : names)
    parent_path += (parent_path.empty() ? "" : "\\") + name;
  Node* parent = FindByPath(parent_path);
  if (!parent)
    return false;
  bool changed = false;
  for (auto& child : parent->children) {
    if (!child->value.IsContainer())
      changed |= SetSubtreeSelected(*child, true, true);
  }
  return changed;
}

bool AccountProfileTree::SelectAtPath(const std::string& path) {
  Node* node = FindByPath(path);
  return node && SetSubtreeSelected(*node, true, true);
}

// Looks for a missing profile of the same name in another group. The name of its parent in the
// other tree decides where.
bool AccountProfileTree::SelectByGroupRules(const Node& other) {
  const std::string& all = Object::GetGroupName(Object::kAllProfilesName);
  const std::string& domain = Object::GetGroupName(Object::kDomainProfilesName);
  const std::string domain_group = all + '\\' + domain;
  const std::string& name = other.value.GetName();
  const std::string parent = other.parent ? other.parent->value.GetName() : std::string();
  // A profile directly in the domain group is sought in each domain subgroup here and also in the
  // local group, so one name can select several profiles.
  if (CompareNames(parent, domain) == 0) {
    bool changed = false;
    if (Node* group = FindByPath(domain_group)) {
      for (const auto& subgroup : group->children)
        changed |= SelectAtPath(domain_group + '\\' + subgroup->value.GetName() + '\\' + name);
    }
    const std::string local_group = all + '\\' + Object::GetGroupName(Object::kLocalProfilesName);
    if (FindByPath(local_group))
      changed |= SelectAtPath(local_group + '\\' + name);
    return changed;
  }
  // Special profiles have no counterpart elsewhere and select nothing.
  if (CompareNames(parent, Object::GetGroupName(Object::kSpecialProfilesName)) == 0)
    return false;
  // From other parents, such as a domain subgroup, the profile is sought directly in the domain
  // group: "ann" below subgroup "CORP" selects the "ann" that sits beside the subgroups.
  return SelectAtPath(domain_group + '\\' + name);
}

AccountProfileTree::State AccountProfileTree::Prune(const TFind<AccountProfileObject>& search) {
  return PruneNode(*root_, search);
}

// Names the state to remove, not the one to keep: true removes Unselected nodes, false removes
// Selected ones. PartlySelected groups match neither and are pruned inside.
AccountProfileTree::State AccountProfileTree::Prune(bool keep_selected) {
  return Prune(StateFind(keep_selected ? Object::Unselected : Object::Selected));
}

void AccountProfileTree::MarkOrphanGroups() {
  MarkOrphans(*root_);
}

bool AccountProfileTree::AnyFlag(std::uint8_t mask) const {
  // The walk starts on the root, so its flags count too, as they do in SetFlagsAll.
  for (Walker walker(root_.get()); !walker.AtEnd(); walker.Advance()) {
    if (walker.Get()->value.HasFlags(mask))
      return true;
  }
  return false;
}

void AccountProfileTree::SetFlagsAll(std::uint8_t mask, bool on) {
  for (Walker walker(root_.get()); !walker.AtEnd(); walker.Advance())
    walker.Get()->value.SetFlags(mask, on);
}
