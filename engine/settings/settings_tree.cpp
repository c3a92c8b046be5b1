/*
 * Keeps settings items in a tree of nodes, each owning its children and pointing back to its
 * parent. Children stay sorted by lower-cased name, and both lookup and insertion use that order.
 * The root is not an ordinary item: its icon holds the tree kind, and paths normally leave it out.
 * Changes to single items do not reach their parents by themselves; UpdateStates derives the
 * parents' states from the leaves up. Trees are read and written as a binary archive or XML, and
 * merging finds the counterpart of a node by its path.
 */
#include "engine/settings/settings_tree.h"

#include "engine/kyvfile/kyv_image_list.h"
#include "engine/request/icon_format_parameter_info.h"
#include "engine/storage/engine_strings.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/exception.h"
#include "platform/win/error.h"
#include "platform/win/shell_folders.h"
#include "shared/errors/string_utility.h"
#include "shared/paths/settings_path.h"
#include "shared/ui/resource_helpers.h"
#include "shared/xml/xml_archive.h"

namespace {

using Node = SettingsTree::Node;

constexpr win::LONG kNoChildren = -1;
constexpr win::LONG kChildFollows = 1;
constexpr win::LONG kChildLeftOut = -1;
constexpr win::UINT kDocumentsItemString = 9638;
constexpr win::UINT kQuickLaunchString = 9639;
constexpr win::UINT kStrayApplicationsString = 9642;
constexpr std::int32_t kDesktopIcon = 12;
constexpr std::int32_t kDefaultIcon = 13;
constexpr std::int32_t kStrayApplicationsIcon = 14;
constexpr std::int32_t kStartMenuIcon = 15;

// The node names of a path, from the top down.
std::vector<std::string> NamesOf(const std::string& path) {
  std::vector<std::string> names;
  for (SettingsPath rest(path); !rest.IsEmpty(); rest.RemoveRoot()) {
    std::string name = rest.GetRoot();
    // Empty components name no node and are dropped.
    if (!name.empty())
      names.push_back(std::move(name));
  }
  return names;
}

// The first position in 0..`end` whose child's name is not less than `name`.
std::size_t LowerBound(const SettingsTree::Children& children,
                       const std::string& name,
                       std::size_t end) {
  // For the children a, c, e and the name d: mid 1 (c) is less, so lo becomes 2; mid 2 (e) is not,
  // so hi becomes 2, and the answer is 2.
  std::size_t lo = 0;
  std::size_t hi = end;
  while (lo < hi) {
    std::size_t mid = (lo + hi) / 2;
    if (!SettingsObject::NameLess(children[mid]->item.GetName(), name))
      hi = mid;
    else
      lo = mid + 1;
  }
  return lo;
}

// Takes ownership, sets the parent and returns the position. The name must be final by now,
// because a later change would not move the node. A child with an equal name is not refused; the
// new one goes in front of it.
std::size_t InsertOwned(Node& node, std::unique_ptr<Node> child) {
  child->parent = &node;
  std::size_t at = LowerBound(node.children, child->item.GetName(), node.children.size());
  node.children.insert(node.children.begin() + static_cast<std::ptrdiff_t>(at), std::move(child));
  return at;
}

[[noreturn]] void RefuseArchive() {
  mfc::AfxThrowArchiveException(mfc::CArchiveException::badSchema);
}

void WriteNode(mfc::CArchive& archive, Node& node) {
  // The count includes children that are then left out, each of which still writes a marker. Three
  // children with the second one unselected give 3, then the markers 1, -1 and 1, with a record
  // after each 1.
  archive << (node.children.empty() ? kNoChildren : static_cast<win::LONG>(node.children.size()));
  node.item.Serialize(archive);
  for (auto& child : node.children) {
    // An unselected child is dropped with everything below it, so its parent's state must be up to
    // date or selected descendants would be lost.
    if (child->item.GetState() == SettingsObject::Unselected) {
      archive << kChildLeftOut;
      continue;
    }
    archive << kChildFollows;
    WriteNode(archive, *child);
  }
}

void ReadNode(mfc::CArchive& archive, Node& node, int depth) {
  win::LONG count = 0;
  archive >> count;
  node.item.Serialize(archive);
  // Bounds the loop before it starts. The -1 of a node without children passes and makes the loop
  // run zero times.
  if (count > SettingsTree::kMostChildren)
    RefuseArchive();
  for (win::LONG i = 0; i < count; ++i) {
    win::LONG marker = 0;
    archive >> marker;
    if (marker == kChildLeftOut)
      continue;
    // The depth limit keeps a deeply nested archive from exhausting the stack through recursion.
    if (marker != kChildFollows || depth >= SettingsTree::kMostDepth)
      RefuseArchive();
    auto child = std::make_unique<Node>();
    ReadNode(archive, *child, depth + 1);
    InsertOwned(node, std::move(child));
  }
}

SettingsObject::State UpdateNode(Node& node) {
  // A leaf's own state is the source from which the states above it are derived.
  if (node.children.empty())
    return node.item.GetState();
  bool selected = false;
  bool unselected = false;
  bool partly = false;
  for (auto& child : node.children) {
    // Children first, as the switch below needs their final states.
    UpdateNode(*child);
    if (!node.item.IsEnabled())
      child->item.SetEnabled(false);
    switch (child->item.GetState()) {
      case SettingsObject::Selected:
        selected = true;
        break;
      case SettingsObject::Unselected:
        unselected = true;
        break;
      case SettingsObject::PartlySelected:
        partly = true;
        break;
      default:
        break;
    }
  }
  // One Selected and one Unselected child make the node PartlySelected, as does a single partly
  // selected child. If the children are just Selected, an Unselected node becomes PartlySelected
  // and a Selected one stays so. With nothing but Unavailable children the node keeps its state.
  if (partly || (selected && unselected))
    node.item.SetState(SettingsObject::PartlySelected);
  else if (unselected)
    node.item.SetState(SettingsObject::Unselected);
  else if (selected && node.item.GetState() == SettingsObject::Unselected)
    node.item.SetState(SettingsObject::PartlySelected);
  return node.item.GetState();
}

bool SelectChildren(Node& node, SettingsObject::State target, const TFind<SettingsObject>* filter) {
  bool changed = false;
  for (auto& child : node.children) {
    SettingsObject& item = child->item;
    // Below an item that is changed, the filter is dropped and its whole subtree is offered the
    // target state. An item left alone, whether unmatched, disabled or already in that state,
    // passes the filter on.
    if ((!filter || filter->Matches(item)) && item.GetState() != target && item.IsEnabled()) {
      item.SetState(target);
      changed = true;
      SelectChildren(*child, target, nullptr);
    } else {
      SelectChildren(*child, target, filter);
    }
  }
  return changed;
}

SettingsObject::State PruneNode(Node& node, const TFind<SettingsObject>& filter) {
  if (node.children.empty())
    return node.item.GetState();
  bool counted = false;
  for (auto it = node.children.begin(); it != node.children.end();) {
    // A matching child goes with its subtree, and erase returns the position of the next one.
    if (filter.Matches((*it)->item)) {
      it = node.children.erase(it);
      continue;
    }
    (*it)->item.SetState(PruneNode(**it, filter));
    // A node stays counted while at least one remaining child is not Unselected. If none is, or no
    // child is left, the node itself becomes Unselected.
    counted |= (*it)->item.GetState() != SettingsObject::Unselected;
    ++it;
  }
  if (!counted)
    node.item.SetState(SettingsObject::Unselected);
  return node.item.GetState();
}

std::string LastComponentOfFolder(int csidl) {
  char path[win::MAX_PATH] = {};
  if (!win::SHGetSpecialFolderPath(nullptr, path, csidl, false))
    return {};
  std::string text(path);
  while (!text.empty() && text.back() == '\\')
    text.pop_back();
  // With trailing backslashes gone, "C:\Data\Desktop\" gives "Desktop". Text without a backslash
  // is returned whole, since npos + 1 wraps to 0.
  return text.substr(text.find_last_of('\\') + 1);
}

void SelectEnabledDescendants(Node& node) {
  for (auto& child : node.children) {
    if (child->item.IsEnabled())
      child->item.SetState(SettingsObject::Selected);
    // Goes on below a disabled item too; its enabled descendants are still selected.
    SelectEnabledDescendants(*child);
  }
}

bool SameName(const std::string& first, const std::string& second) {
  // A folder or string that could not be obtained is empty, and must not match an item without a
  // name.
  return !first.empty() && StringUtility::CompareNoCase(first, second) == 0;
}

}  // namespace

// Copies the subtree in depth. The copied children point to this new node; the copy's own parent
// is left for InsertOwned to set.
SettingsTree::Node::Node(const Node& other) : item(other.item) {
  children.reserve(other.children.size());
  for (const auto& child : other.children) {
    children.push_back(std::make_unique<Node>(*child));
    children.back()->parent = this;
  }
}

SettingsTree::Walker::Walker(Node* start, const TFind<SettingsObject>* filter)
    : filter_(filter), current_(start) {}

void SettingsTree::Walker::Advance() {
  if (!current_)
    return;
  // The walk is depth-first, with a parent before its children: from a root with a (holding b) and
  // c it yields a, b, c. The stack holds the path down to the current node, so the tree must not
  // be restructured during the walk.
  stack_.emplace_back(current_, 0);
  while (!stack_.empty()) {
    // Bound by reference, so the advanced position is remembered for the next call.
    auto& [node, position] = stack_.back();
    while (position < node->children.size()) {
      Node* child = node->children[position++].get();
      // A child that is not accepted is skipped together with its subtree. The start node is never
      // tested.
      if (Accepts(*child)) {
        current_ = child;
        return;
      }
    }
    stack_.pop_back();
  }
  current_ = nullptr;
}

SettingsTree::SettingsTree(const std::string& title, std::int32_t kind)
    : kind_(kind), root_(std::make_unique<Node>(SettingsObject(title, {}, {}, {}, {}, kind))) {}

SettingsTree::SettingsTree(const SettingsTree& other)
    : ReferenceCounter(other),
      kind_(other.kind_),
      built_(other.built_),
      guided_migration_(other.guided_migration_),
      root_(std::make_unique<Node>(*other.root_)) {}

SettingsTree& SettingsTree::operator=(const SettingsTree& other) {
  if (this != &other) {
    kind_ = other.kind_;
    built_ = other.built_;
    guided_migration_ = other.guided_migration_;
    // The old nodes are destroyed, so node pointers and walkers into this tree become invalid.
    root_ = std::make_unique<Node>(*other.root_);
  }
  return *this;
}

SettingsTree::~SettingsTree() = default;

void SettingsTree::Serialize(mfc::CArchive& archive) {
  if (archive.IsStoring()) {
    WriteNode(archive, *root_);
    archive << static_cast<win::LONG>(guided_migration_ ? 1 : 0);
    return;
  }
  // The archive overwrites the root item; the title is put back from here and the icon from kind_,
  // as GetTreeKind reads the kind from the root's icon.
  const std::string title = root_->item.GetName();
  ReadNode(archive, *root_, 0);
  root_->item.SetName(title);
  root_->item.SetIcon(kind_);
  built_ = true;
  // Leaves that were not stored are gone, so the parents' states are derived again from what was
  // read.
  UpdateStates();
  win::LONG guided = 0;
  archive >> guided;
  guided_migration_ = guided != 0;
}

void SettingsTree::SerializeXML(XMLArchive& archive, bool recurse) {
  XMLOptions options;
  options.recurse = recurse;
  SerializeNodeXML(archive, *root_, options);
}

void SettingsTree::SerializeNodeXML(XMLArchive& archive, Node& node, const XMLOptions& options) {
  if (archive.IsLoading()) {
    ReadNodeXML(archive, node, options.recurse, 0);
    return;
  }
  // Sibling items share one element name: all of them are kept.
  const bool replace = archive.GetReplaceSameNamed();
  // The previous setting is put back after the writing, because the archive belongs to the caller.
  archive.SetReplaceSameNamed(false);
  WriteNodeXML(archive, node, options);
  archive.SetReplaceSameNamed(replace);
}

void SettingsTree::WriteNodeXML(XMLArchive& archive, Node& node, const XMLOptions& options) {
  auto write_item = [&](Node& item_node) {
    const IconFormatParameterInfo* icons = options.icons;
    // A negative icon means that none is chosen yet. The result is kept in the node, so writing
    // can change the tree.
    if (icons && icons->GetImageList() && item_node.item.GetIcon() < 0)
      item_node.item.SetIcon(LookupIcon(item_node, *icons));
    item_node.item.SerializeXML(archive, icons);
  };
  if (options.parent_data_only) {
    XMLArchive::ElementScope sub_tree(archive, "SubTree");
    write_item(node);
    return;
  }
  for (auto& child : node.children) {
    if (options.selected_only && child->item.GetState() == SettingsObject::Unselected)
      continue;
    XMLArchive::ElementScope object(archive, "SettingsObject");
    write_item(*child);
    if (!child->children.empty()) {
      // Written even without recursion: an empty "SubTree" tells the reader that the item has
      // children.
      XMLArchive::ElementScope sub_tree(archive, "SubTree");
      if (options.recurse)
        WriteNodeXML(archive, *child, options);
    }
  }
}

void SettingsTree::ReadNodeXML(XMLArchive& archive, Node& node, bool recurse, int depth) {
  std::int32_t count = 0;
  while (archive.CurrentName() == "SettingsObject") {
    // The depth is bounded across the recursion and the number of items per level, so the input
    // cannot grow the tree without end.
    if (depth >= kMostDepth || ++count > kMostChildren)
      throw XMLArchiveException(XMLArchiveException::kReadFailed, &archive,
                                win::ERROR_INVALID_DATA);
    auto child = std::make_unique<Node>();
    XMLArchive::ElementScope object(archive, "SettingsObject");
    const bool search = archive.GetSearchByName();
    // Lookup by name is switched on just for the item's own elements; the loop depends on the
    // order of elements and gets the earlier setting back.
    archive.SetSearchByName(true);
    child->item.SerializeXML(archive, nullptr);
    archive.SetSearchByName(search);
    if (archive.CurrentName() == "SubTree") {
      XMLArchive::ElementScope sub_tree(archive, "SubTree");
      if (recurse)
        ReadNodeXML(archive, *child, recurse, depth + 1);
    }
    // Inserted after its name was read, since the name decides the position.
    InsertOwned(node, std::move(child));
  }
}

std::int32_t SettingsTree::GetTreeKind(const Node& node) {
  const Node* top = &node;
  while (top->parent)
    top = top->parent;
  return top->item.GetIcon();
}

int SettingsTree::FindChild(const Node& node, const SettingsObject& item) {
  if (node.children.empty())
    return -1;
  // The end is one less than the size, so the result is a valid index even when the name sorts
  // behind all children. For a, c and the name z the search stops at c, which is not equal, and -1
  // is returned.
  std::size_t at = LowerBound(node.children, item.GetName(), node.children.size() - 1);
  return SettingsObject::NameEquals(node.children[at]->item.GetName(), item.GetName())
             ? static_cast<int>(at)
             : -1;
}

std::size_t SettingsTree::InsertChild(Node& node, const Node& child) {
  return InsertOwned(node, std::make_unique<Node>(child));
}

std::size_t SettingsTree::EraseChild(Node& node, std::size_t position) {
  node.children.erase(node.children.begin() + static_cast<std::ptrdiff_t>(position));
  // The same position now holds the next sibling, or equals the number of children when the last
  // one was erased.
  return position;
}

void SettingsTree::ClearChildren(Node& node) {
  node.children.clear();
}

SettingsTree::Node* SettingsTree::FindByPath(const std::string& path) {
  Node* node = root_.get();
  for (const std::string& name : NamesOf(path)) {
    int at = FindChild(*node, SettingsObject(name));
    if (at < 0)
      return nullptr;
    node = node->children[static_cast<std::size_t>(at)].get();
  }
  return node;
}

std::string SettingsTree::PathOf(const Node& node, bool include_root) {
  std::vector<const std::string*> names;
  // Names are collected from the node upward and joined in reverse. A node "Rules" under "Mail"
  // gives "Mail\Rules", and the root without include_root gives an empty path, which FindByPath
  // resolves to the root again.
  for (const Node* at = &node; at; at = at->parent) {
    if (at->parent || include_root)
      names.push_back(&at->item.GetName());
  }
  std::string path;
  for (auto name = names.rbegin(); name != names.rend(); ++name) {
    if (!path.empty())
      path += '\\';
    path += **name;
  }
  return path;
}

SettingsTree::Node& SettingsTree::InsertAtPath(const SettingsObject& item,
                                               const std::string& parent_path) {
  Node* node = root_.get();
  for (const std::string& name : NamesOf(parent_path)) {
    // Missing nodes on the way are created with the script path and icon of the item; existing
    // ones are left unchanged.
    SettingsObject step(name, {}, {}, {}, item.GetScriptPath(), item.GetIcon());
    int at = FindChild(*node, step);
    if (at < 0)
      at = static_cast<int>(InsertOwned(*node, std::make_unique<Node>(step)));
    node = node->children[static_cast<std::size_t>(at)].get();
  }
  int at = FindChild(*node, item);
  if (at >= 0)
    node->children[static_cast<std::size_t>(at)]->item.Merge(item);
  else
    at = static_cast<int>(InsertOwned(*node, std::make_unique<Node>(item)));
  built_ = true;
  // Nodes are held by pointer, so the returned reference survives later insertions beside it.
  return *node->children[static_cast<std::size_t>(at)];
}

void SettingsTree::Merge(SettingsTree& other, bool no_create, bool merge_unselected) {
  MergeChildren(*other.root_, no_create, merge_unselected);
  UpdateStates();
}

void SettingsTree::MergeChildren(Node& from, bool no_create, bool merge_unselected) {
  for (auto& child : from.children) {
    SettingsObject& theirs = child->item;
    // The other tree's path is looked up from this tree's root, so the two roots may have
    // different titles.
    Node* mine = FindByPath(PathOf(*child, false));
    if (merge_unselected || theirs.GetState() != SettingsObject::Unselected) {
      if (mine) {
        // An item disabled here is made Unavailable on both sides, so `other` is changed too. This
        // comes before the Selected test, which then no longer applies to it.
        if (!mine->item.IsEnabled()) {
          mine->item.SetState(SettingsObject::Unavailable);
          theirs.SetState(SettingsObject::Unavailable);
          theirs.SetEnabled(false);
        }
        if (theirs.GetState() == SettingsObject::Selected)
          mine->item.SetState(SettingsObject::Selected);
        mine->item.Merge(theirs);
      } else if (!no_create) {
        mine = &InsertAtPath(theirs, PathOf(from, false));
      }
    }
    // Descends even when the child itself was skipped, as a descendant may still qualify;
    // InsertAtPath then creates the missing parents.
    if (!child->children.empty())
      MergeChildren(*child, no_create, merge_unselected);
    // Comes after the children were merged, so beneath a Selected node the enabled descendants end
    // up Selected whatever state they brought.
    if (mine && mine->item.GetState() == SettingsObject::Selected)
      SelectEnabledDescendants(*mine);
  }
}

void SettingsTree::Clear() {
  root_->children.clear();
  built_ = false;
}

SettingsObject::State SettingsTree::UpdateStates() {
  return UpdateNode(*root_);
}

bool SettingsTree::SetAllSelected(bool select, const TFind<SettingsObject>* filter) {
  return SelectChildren(*root_, select ? SettingsObject::Selected : SettingsObject::Unselected,
                        filter);
}

SettingsObject::State SettingsTree::Prune(const TFind<SettingsObject>& filter) {
  return PruneNode(*root_, filter);
}

SettingsObject::State SettingsTree::Prune(bool keep_selected) {
  // PartlySelected nodes match in neither case. They stay, and PruneNode gives them a new state if
  // no counted child remains.
  return Prune(
      StateFind(keep_selected ? SettingsObject::Unselected : SettingsObject::Selected, false));
}

void SettingsTree::ResetIcons() {
  // Advancing before the first read skips the root, whose icon is the tree kind and must not be
  // reset.
  for (Walker walker(root_.get()); walker.Advance(), !walker.AtEnd();)
    walker.Get()->item.SetIcon(-1);
}

void SettingsTree::AssignIcons(bool selected_only, const IconFormatParameterInfo& icons) {
  StateFind not_unselected(SettingsObject::Unselected, true);
  Walker walker(root_.get(), selected_only ? &not_unselected : nullptr);
  for (walker.Advance(); !walker.AtEnd(); walker.Advance()) {
    Node* node = walker.Get();
    if (node->item.GetIcon() < 0)
      node->item.SetIcon(LookupIcon(*node, icons));
  }
}

std::int32_t SettingsTree::LookupIcon(const Node& node, const IconFormatParameterInfo& icons) {
  KYVImageList* list = icons.GetImageList();
  if (!list)
    return -1;
  const std::string& name = node.item.GetName();
  // A name that begins with a dot, such as ".txt", is looked up as a file extension; other items
  // go by their detected file.
  const std::string& key = !name.empty() && name[0] == '.' ? name : node.item.GetDetectedFile();
  if (icons.GetFormat() == IconFormatParameterInfo::kImage) {
    // Special names take precedence over the detected file, in the image format alone.
    std::int32_t special = GetSpecialIcon(name, icons);
    if (special >= 0)
      return special;
    if (key.empty())
      return kStrayApplicationsIcon;
  }
  if (!key.empty()) {
    std::int32_t icon = list->GetIconOfPath(key);
    return icon >= 0 ? icon : kDefaultIcon;
  }
  const Node* parent = node.parent;
  // Requiring a grandparent rules out the root, whose icon number is the tree kind and not an
  // image.
  if (parent && parent->parent && parent->item.GetIcon() >= 0)
    return parent->item.GetIcon();
  return kDefaultIcon;
}

std::int32_t SettingsTree::GetSpecialIcon(const std::string& name,
                                          const IconFormatParameterInfo& icons) {
  // Computed at the first call and kept for the life of the process.
  static const std::string desktop = LastComponentOfFolder(win::CSIDL_DESKTOPDIRECTORY);
  static const std::string start_menu = LastComponentOfFolder(win::CSIDL_STARTMENU);
  if (SameName(desktop, name))
    return kDesktopIcon;
  if (SameName(start_menu, name))
    return kStartMenuIcon;
  if (SameName(LoadResourceString(kQuickLaunchString, false), name)) {
    KYVImageList* list = icons.GetImageList();
    return list ? list->AddIconFromFile("mstask.dll", 0) : -1;
  }
  if (SameName(LoadResourceString(kStrayApplicationsString, false), name))
    return kStrayApplicationsIcon;
  return -1;
}

std::string GetDocumentWildcards(const SettingsTree::Node& node,
                                 const std::string& child_name,
                                 bool selected_only) {
  int at = SettingsTree::FindChild(node, SettingsObject(child_name));
  if (at < 0)
    return {};
  std::string wildcards;
  for (const auto& document : node.children[static_cast<std::size_t>(at)]->children) {
    // PartlySelected does not count as selected here.
    if (selected_only && document->item.GetState() != SettingsObject::Selected)
      continue;
    if (!wildcards.empty())
      wildcards += ';';
    // The names are extensions with their dot: ".doc" and ".txt" give "*.doc;*.txt".
    wildcards += '*' + document->item.GetName();
  }
  return wildcards;
}

std::string GetDocumentsItemName() {
  return LoadEngineString(kDocumentsItemString);
}
