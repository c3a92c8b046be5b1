// The answers of the two document lists: the applications of the Application settings tree that
// own document extensions, and the document types of the machine, each as a name and a title
// that adds the wildcards in parentheses. Written only.
#ifndef ENGINE_REQUEST_TREE_DOCUMENT_LIST_PARAMETER_INFOS_H_
#define ENGINE_REQUEST_TREE_DOCUMENT_LIST_PARAMETER_INFOS_H_

#include "engine/files/document_type_list.h"
#include "engine/request/parameter_info.h"
#include "engine/settings/settings_tree.h"

class ApplicationDocumentsParameterInfo : public ParameterInfo {
 public:
  explicit ApplicationDocumentsParameterInfo(
      const ShareableReferenceCounterPtr<SettingsTree>& tree = {})
      : ParameterInfo(0), tree_(tree) {}

  // One "ApplicationDocuments" per top-level item whose documents item has extension items.
  void Serialize(XMLArchive& archive) override;

 private:
  ShareableReferenceCounterPtr<SettingsTree> tree_;
};

class DocumentTypeListParameterInfo : public ParameterInfo {
 public:
  explicit DocumentTypeListParameterInfo(const DocumentTypeListPtr& list = {})
      : ParameterInfo(0), list_(list) {}

  // One "DocumentType" per type of the list, in its order, with or without wildcards.
  void Serialize(XMLArchive& archive) override;

 private:
  DocumentTypeListPtr list_;
};

#endif  // ENGINE_REQUEST_TREE_DOCUMENT_LIST_PARAMETER_INFOS_H_
