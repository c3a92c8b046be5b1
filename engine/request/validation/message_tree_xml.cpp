// The XML form of the validation message tree, which the validation requests list and read back.
#include "engine/kyvfile/kyv_image_list.h"
#include "engine/request/message_tree.h"
#include "engine/request/tree_parameter_info.h"
#include "engine/settings/settings_object.h"
#include "platform/win/error.h"
#include "shared/paths/path.h"
#include "shared/xml/xml_archive.h"

namespace {

constexpr char kMessage[] = "Message";
constexpr char kSubTree[] = "SubTree";
// Every item shows the warning icon of the log image list.
constexpr int kWarningIcon = 1;

// Sets search by name and keeps same-named siblings for its lifetime.
class MessageArchiveScope {
 public:
  explicit MessageArchiveScope(XMLArchive& archive)
      : archive_(archive), keep_(archive), search_(archive.GetSearchByName()) {
    archive_.SetSearchByName(true);
  }
  MessageArchiveScope(const MessageArchiveScope&) = delete;
  MessageArchiveScope& operator=(const MessageArchiveScope&) = delete;
  ~MessageArchiveScope() { archive_.SetSearchByName(search_); }

 private:
  XMLArchive& archive_;
  XMLArchive::KeepSameNamed keep_;
  bool search_;
};

void WriteItem(XMLArchive& archive, MessageItem& item, const TreeParameterInfo& parameters) {
  if (item.GetIconIndex() < 0 && parameters.GetImageList())
    item.SetIconIndex(parameters.GetImageList()->MapIconIndex(kWarningIcon));
  archive << XMLArchive::Tag("Name") << item.GetText();
  archive << XMLArchive::Tag("Selected") << item.IsSelected();
  WriteIconElement(archive, parameters, item.GetIconIndex());
}

void WriteChildren(XMLArchive& archive, MessageNode& node, TreeParameterInfo& parameters) {
  for (std::size_t i = 0; i < node.GetChildCount(); ++i) {
    MessageNode& child = node.GetChild(i);
    if (parameters.IsSelectedOnly() && !child.GetItem().IsSelected())
      continue;
    XMLArchive::ElementScope message(archive, kMessage);
    WriteItem(archive, child.GetItem(), parameters);
    if (child.GetChildCount() > 0) {
      XMLArchive::ElementScope sub_tree(archive, kSubTree);
      if (parameters.IsRecursive())
        WriteChildren(archive, child, parameters);
    }
  }
}

}  // namespace

void MessageTree::SerializeXML(XMLArchive& archive,
                               MessageNode& node,
                               TreeParameterInfo& parameters) {
  MessageArchiveScope scope(archive);
  if (archive.IsStoring()) {
    if (parameters.IsParentDataOnly()) {
      XMLArchive::ElementScope message(archive, kMessage);
      WriteItem(archive, node.GetItem(), parameters);
    } else {
      WriteChildren(archive, node, parameters);
    }
    return;
  }
  const std::string parent_path = GetNodePath(node).GetString();
  while (archive.CurrentName() == kMessage) {
    XMLArchive::ElementScope message(archive, kMessage);
    // A message item is read in the form of a settings item: the name, then the optional
    // "Title", "Selected", "Enabled" and "Icon", then at most a "SubTree".
    SettingsObject item;
    item.SerializeXML(archive, nullptr);
    const std::string& name = item.GetName();
    MessageNode* found = FindGroup(Path(parent_path.empty() ? name : parent_path + '\\' + name));
    if (found)
      found->GetItem().SetSelected(item.GetState() == SettingsObject::Selected);
    if (archive.CurrentName() != kSubTree)
      continue;
    if (!found)
      throw XMLArchiveException(XMLArchiveException::kReadFailed, &archive,
                                win::ERROR_INVALID_DATA);
    XMLArchive::ElementScope sub_tree(archive, kSubTree);
    if (parameters.IsRecursive())
      SerializeXML(archive, *found, parameters);
  }
}
