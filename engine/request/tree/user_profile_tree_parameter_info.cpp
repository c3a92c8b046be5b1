/*
 * Moves account-profile items between an archive and the tree the object was given. The base class
 * handles the tree parameters first, because ParentPath decides which node the items belong to.
 * Storing leaves the tree without new nodes, while loading may add the missing node before its
 * items are read.
 */
#include "engine/request/tree/user_profile_tree_parameter_info.h"

#include <algorithm>
#include <string>

#include "platform/win/error.h"
#include "shared/xml/xml_archive.h"

namespace {

constexpr char kSeparator = '\\';

using Object = AccountProfileObject;

}  // namespace

UserProfileTreeParameterInfo::UserProfileTreeParameterInfo(const AccountProfileTreePtr& tree)
    : tree_(tree) {}

void UserProfileTreeParameterInfo::Serialize(XMLArchive& archive) {
  TreeParameterInfo::Serialize(archive);
  const std::string& path = GetParentPath();
  // A path with n separators has n + 1 names, so at most kMostDepth names pass: `A\B\C` has two
  // separators and needs a kMostDepth of 3 or more.
  if (archive.IsLoading() &&
      std::count(path.begin(), path.end(), kSeparator) >= AccountProfileTree::kMostDepth)
    throw XMLArchiveException(XMLArchiveException::kReadFailed, &archive,
                              win::ERROR_INVALID_PARAMETER);
  XMLArchive::KeepSameNamed keep(archive);
  AccountProfileTree::Node* node = FindNode();
  if (!node) {
    if (archive.IsStoring())
      return;
    // `A\B\C` splits into the name `C` and the parent `A\B`; `A` alone gets an empty parent, the
    // root.
    const std::size_t last = path.rfind(kSeparator);
    const std::string name = last == std::string::npos ? path : path.substr(last + 1);
    const std::string parent = last == std::string::npos ? std::string() : path.substr(0, last);
    tree_->InsertAtPath(Object(name, {}, {}, Object::Group, Object::Unselected), parent);
    node = FindNode();
    // The insert is not taken on trust: without a node at the path there is nothing to read the
    // items into.
    if (!node)
      throw XMLArchiveException(XMLArchiveException::kReadFailed, &archive,
                                win::ERROR_INVALID_PARAMETER);
  }
  tree_->SerializeXML(archive, *node, *this);
}

AccountProfileTree::Node* UserProfileTreeParameterInfo::FindNode() const {
  return tree_->FindByPath(GetParentPath());
}
