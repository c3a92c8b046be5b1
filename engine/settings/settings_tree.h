// SettingsTree: the system, application or guided-migration settings a user selects, as a tree
// whose children are kept in case-insensitive name order. Stored in KYV files and templates (the
// archive form) and exchanged with the wizard (the XML form).
#ifndef ENGINE_SETTINGS_SETTINGS_TREE_H_
#define ENGINE_SETTINGS_SETTINGS_TREE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/settings/settings_object.h"
#include "shared/memory/find.h"
#include "shared/memory/reference_counter.h"

class IconFormatParameterInfo;
class XMLArchive;

namespace mfc {
class CArchive;
}  // namespace mfc

class SettingsTree : public ReferenceCounter<VirtualExclusiveAccess<FreeAccess>> {
 public:
  // Readers refuse trees deeper or wider than these: a crafted file or peer must not exhaust
  // the stack or the memory.
  static constexpr int kMostDepth = 256;
  static constexpr std::int32_t kMostChildren = 65536;

  struct Node {
    explicit Node(SettingsObject object = SettingsObject()) : item(std::move(object)) {}
    // A deep copy without a parent.
    Node(const Node& other);
    Node& operator=(const Node&) = delete;

    Node* parent = nullptr;
    SettingsObject item;
    std::vector<std::unique_ptr<Node>> children;
  };
  using Children = std::vector<std::unique_ptr<Node>>;

  class StateFind : public TFind<SettingsObject> {
   public:
    StateFind(SettingsObject::State state, bool invert) : state_(state), invert_(invert) {}
    bool Matches(const SettingsObject& item) const override {
      return (item.GetState() == state_) != invert_;
    }

   private:
    SettingsObject::State state_;
    bool invert_;
  };

  class FlagFind : public TFind<SettingsObject> {
   public:
    FlagFind(std::uint32_t mask, bool value) : mask_(mask), value_(value) {}
    bool Matches(const SettingsObject& item) const override {
      return item.HasFlags(mask_) == value_;
    }

   private:
    std::uint32_t mask_;
    bool value_;
  };

  // A pre-order walk of a subtree, starting on its top node; a filter skips the subtrees of the
  // children it does not match.
  class Walker {
   public:
    explicit Walker(Node* start, const TFind<SettingsObject>* filter = nullptr);
    Node* Get() const { return current_; }
    bool AtEnd() const { return current_ == nullptr; }
    void Advance();

   private:
    bool Accepts(const Node& node) const { return !filter_ || filter_->Matches(node.item); }

    const TFind<SettingsObject>* filter_;
    Node* current_;
    // Each level: the node whose children are walked and the next position among them.
    std::vector<std::pair<Node*, std::size_t>> stack_;
  };

  // What a node's XML holds: its own item or its children, how deep, which, and their icons.
  struct XMLOptions {
    bool parent_data_only = false;
    bool recurse = true;
    bool selected_only = false;
    const IconFormatParameterInfo* icons = nullptr;
  };

  // The root's item holds the title as its name and the kind (0 System, 1 Application,
  // 2 guided migration) as its icon.
  SettingsTree(const std::string& title, std::int32_t kind);
  SettingsTree(const SettingsTree& other);
  SettingsTree& operator=(const SettingsTree& other);
  ~SettingsTree() override;

  // The root node, then the guided-migration flag. Reading keeps the root's title and kind,
  // marks the tree built and recomputes its states.
  virtual void Serialize(mfc::CArchive& archive);
  // The root's children, all of them, with no icons.
  virtual void SerializeXML(XMLArchive& archive, bool recurse);
  // Writes the items of `node` as `options` ask, or reads a selection into it.
  void SerializeNodeXML(XMLArchive& archive, Node& node, const XMLOptions& options);

  Node& GetRoot() { return *root_; }
  std::int32_t GetKind() const { return kind_; }
  bool IsBuilt() const { return built_; }
  void SetBuilt(bool built) { built_ = built; }
  bool IsGuidedMigration() const { return guided_migration_; }
  void SetGuidedMigration(bool guided) { guided_migration_ = guided; }

  // The kind of the tree that `node` is in.
  static std::int32_t GetTreeKind(const Node& node);
  // The position of the child named as `item`, or -1.
  static int FindChild(const Node& node, const SettingsObject& item);
  // Inserts a deep copy of `child` before the first child whose name is not less; its position.
  static std::size_t InsertChild(Node& node, const Node& child);
  // Destroys the child at `position` with its subtree; the position of the next one.
  static std::size_t EraseChild(Node& node, std::size_t position);
  static void ClearChildren(Node& node);
  // The node at a backslash-separated path of names below the root, or null.
  Node* FindByPath(const std::string& path);
  // The names from below the root down to `node`, joined by backslashes; with `include_root`
  // the root's name comes first.
  static std::string PathOf(const Node& node, bool include_root);
  // Adds `item` below `parent_path`, making the missing nodes on the way, or merges it into the
  // child of its name; the node that holds it. Marks the tree built.
  Node& InsertAtPath(const SettingsObject& item, const std::string& parent_path);

  // Takes the items and selection of `other`, item by item at the same paths: a disabled item
  // here leaves both items Unavailable (the other's one disabled too); a Selected item selects
  // the item here with its enabled descendants. Unselected items of `other` count only with
  // `merge_unselected`; items missing here are made unless `no_create`. Then UpdateStates.
  void Merge(SettingsTree& other, bool no_create, bool merge_unselected);

  // Removes every node below the root; the tree is built again on its next use.
  void Clear();
  // Recomputes the states of the nodes with children; the root's new state.
  SettingsObject::State UpdateStates();
  // Selects or unselects the enabled nodes that `filter` matches (all without one); whether a
  // child of the root changed.
  bool SetAllSelected(bool select, const TFind<SettingsObject>* filter = nullptr);
  // Removes every node that `filter` matches with its subtree; the root's state.
  SettingsObject::State Prune(const TFind<SettingsObject>& filter);
  // Keeping the selected nodes removes the unselected ones, else the selected ones.
  SettingsObject::State Prune(bool keep_selected);
  void ResetIcons();
  // Gives an icon to each node without one (only to the nodes not unselected, when asked).
  void AssignIcons(bool selected_only, const IconFormatParameterInfo& icons);
  // The icon of a node: of its extension or detected file, else its parent's, else the default.
  static std::int32_t LookupIcon(const Node& node, const IconFormatParameterInfo& icons);
  // The fixed icons of the desktop, the Start Menu, Quick Launch and stray applications; -1
  // for any other name.
  static std::int32_t GetSpecialIcon(const std::string& name, const IconFormatParameterInfo& icons);

 private:
  void WriteNodeXML(XMLArchive& archive, Node& node, const XMLOptions& options);
  void ReadNodeXML(XMLArchive& archive, Node& node, bool recurse, int depth);
  void MergeChildren(Node& from, bool no_create, bool merge_unselected);

  std::int32_t kind_;
  bool built_ = false;
  bool guided_migration_ = false;
  std::unique_ptr<Node> root_;
};

// ";"-separated "*" and the name of each child of `node`'s child `child_name` (only the
// selected ones when asked); empty when there is no such child.
std::string GetDocumentWildcards(const SettingsTree::Node& node,
                                 const std::string& child_name,
                                 bool selected_only);
// The engine's name of the item that holds an application's document extensions.
std::string GetDocumentsItemName();

#endif  // ENGINE_SETTINGS_SETTINGS_TREE_H_
