// AccountProfileTree: the source machine's user profiles that the user selects from in a
// multi-user migration, below the group "All user profiles on source machine" and its domain,
// local and special groups. Children are kept in case-insensitive name order (a tree read from an
// archive keeps the stored order). Travels as the "APTR" archive record and as the XML of the
// wizard's user tree; merges trees from templates and from the wizard.
#ifndef ENGINE_ACCOUNTS_ACCOUNT_PROFILE_TREE_H_
#define ENGINE_ACCOUNTS_ACCOUNT_PROFILE_TREE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/accounts/account_profile_object.h"
#include "shared/memory/find.h"
#include "shared/memory/reference_counter.h"

class AccountProfileTree;
class TreeParameterInfo;
class XMLArchive;
namespace mfc {
class CArchive;
}

using AccountProfileTreePtr = ShareableReferenceCounterPtr<AccountProfileTree>;

class AccountProfileTree : public ReferenceCounter<VirtualExclusiveAccess<FreeAccess>> {
 public:
  using State = AccountProfileObject::State;

  // Readers refuse trees deeper or wider than these: a crafted file or peer must not exhaust the
  // stack or the memory.
  static constexpr int kMostDepth = 64;
  static constexpr std::int32_t kMostChildren = 65536;

  struct Node {
    explicit Node(AccountProfileObject object = AccountProfileObject())
        : value(std::move(object)) {}
    // A deep copy without a parent.
    Node(const Node& other);
    Node& operator=(const Node&) = delete;

    Node* parent = nullptr;
    AccountProfileObject value;
    std::vector<std::unique_ptr<Node>> children;
  };

  class StateFind : public TFind<AccountProfileObject> {
   public:
    explicit StateFind(State state) : state_(state) {}
    bool Matches(const AccountProfileObject& object) const override {
      return object.GetState() == state_;
    }

   private:
    State state_;
  };

  class FlagFind : public TFind<AccountProfileObject> {
   public:
    FlagFind(std::uint8_t mask, bool value) : mask_(mask), value_(value) {}
    bool Matches(const AccountProfileObject& object) const override {
      return object.HasFlags(mask_) == value_;
    }

   private:
    std::uint8_t mask_;
    bool value_;
  };

  // Which nodes a written tree keeps: everything, or the selected ones (orphan profiles only
  // when the option "Use orphan account profiles?" is on).
  class ExportFilter {
   public:
    // With `everything` clear, use-orphans is read from the options.
    explicit ExportFilter(bool everything);
    ExportFilter(bool everything, bool use_orphans)
        : everything_(everything), use_orphans_(use_orphans) {}

    bool Passes(const AccountProfileObject& object) const;
    bool Passes(const Node& node) const;

   private:
    bool everything_;
    bool use_orphans_;
  };

  // A pre-order walk of a subtree, starting on its top node.
  class Walker {
   public:
    explicit Walker(Node* start) : current_(start) {}
    Node* Get() const { return current_; }
    bool AtEnd() const { return current_ == nullptr; }
    void Advance();

   private:
    Node* current_;
    // Each level: the node whose children are walked and the next position among them.
    std::vector<std::pair<Node*, std::size_t>> stack_;
  };

  // The root: an unnamed, unselected TreeRoot.
  AccountProfileTree();
  AccountProfileTree(const AccountProfileTree& other);
  AccountProfileTree& operator=(const AccountProfileTree& other);
  ~AccountProfileTree() override;

  // "APTR" version 1: the root's record, then the nodes the filter passes (all without one).
  virtual void Serialize(mfc::CArchive& archive, const ExportFilter* filter = nullptr);
  // The root's children, all of them and all the way down, without icons.
  virtual void WriteXML(XMLArchive& archive);
  // Writes `node` (or its children) as the request asks, or reads objects into it.
  virtual void SerializeXML(XMLArchive& archive, Node& node, const TreeParameterInfo& request);

  Node& GetRoot() { return *root_; }
  const Node& GetRoot() const { return *root_; }

  // The child of that name, without regard to case; null when there is none.
  static Node* FindChild(const Node& node, const std::string& name);
  // A deep copy of `child` in name order, or after the last child.
  static Node& InsertChild(Node& node, const Node& child);
  static Node& AppendChild(Node& node, const Node& child);
  static void EraseChild(Node& node, const Node* child);
  static void ClearChildren(Node& node) { node.children.clear(); }
  // The node at a backslash-separated path of names below the root (the root for an empty one).
  Node* FindByPath(const std::string& path) const;
  // The names from below the root down to `node`, joined by backslashes.
  static std::string PathOf(const Node& node);
  // Puts `object` below `parent_path`, making missing groups on the way; a child of its name
  // takes the object as its value and keeps its children.
  Node& InsertAtPath(const AccountProfileObject& object, const std::string& parent_path);

  Node& GetAllProfilesGroup();
  Node& GetDomainProfilesGroup();
  Node& GetLocalProfilesGroup();
  Node& GetSpecialProfilesGroup();
  // A child of the object's name merges it; otherwise it is inserted.
  Node& AddToDomainGroup(const AccountProfileObject& object);
  Node& AddToLocalGroup(const AccountProfileObject& object);
  Node& AddToSpecialGroup(const AccountProfileObject& object);
  // Under the domain group, in a subgroup named after the object's domain; a profile of that
  // name already there is left as it is.
  Node& AddToDomainSubgroup(const AccountProfileObject& object);

  // Every node below the root (or below `node`, and `node` itself when asked) becomes Selected
  // or Unselected; whether any state changed.
  bool SetAllSelected(bool selected);
  static bool SetSubtreeSelected(Node& node, bool selected, bool include_node);
  // Recomputes the states of the nodes with children, bottom up.
  void UpdateStates();
  // A node below the root is selected or partly selected; with a filter, a non-container node
  // below passes it.
  bool HasSelection(const ExportFilter* filter = nullptr) const;
  static bool HasSelection(const Node& node, const ExportFilter* filter);
  // Brings the other tree's selection (and, with `all_nodes`, every node) into this one;
  // whether anything changed.
  bool Merge(const AccountProfileTree& other, bool group_rules, bool all_nodes);
  // Removes the nodes the search matches with their subtrees; the root's state.
  State Prune(const TFind<AccountProfileObject>& search);
  State Prune(bool keep_selected);
  // Containers all of whose members are orphans become OrphanGroup.
  void MarkOrphanGroups();
  bool AnyFlag(std::uint8_t mask) const;
  void SetFlagsAll(std::uint8_t mask, bool on);

 private:
  Node& FindOrInsertGroup(Node& parent,
                          AccountProfileObject::GroupName group,
                          AccountProfileObject::Kind kind);
  Node& AddToGroup(Node& group, const AccountProfileObject& object);
  bool MergeNode(const Node& other, bool group_rules, bool all_nodes);
  bool SelectGroupMembers(const std::string& path);
  bool SelectByGroupRules(const Node& other);
  bool SelectAtPath(const std::string& path);
  void WriteNodeXML(XMLArchive& archive, Node& node, const TreeParameterInfo& request);
  void ReadNodeXML(XMLArchive& archive, Node& node, bool recurse, int depth);

  std::unique_ptr<Node> root_;
};

#endif  // ENGINE_ACCOUNTS_ACCOUNT_PROFILE_TREE_H_
