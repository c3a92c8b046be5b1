/*
 * Writes two flat lists of names with their wildcards, one from the top-level items of a settings
 * tree and one from a document type list. Both Serialize methods do nothing on loading or without
 * their source, and both hold a KeepSameNamed while WriteNameAndTitle adds the sibling elements.
 */
#include "engine/request/tree/document_list_parameter_infos.h"

#include <string>

#include "engine/settings/settings_tree_manager.h"

namespace {

void WriteNameAndTitle(XMLArchive& archive,
                       const char* element,
                       const std::string& name,
                       const std::string& wildcards) {
  XMLArchive::ElementScope scope(archive, element);
  archive << XMLArchive::Tag("Name") << name;
  archive << XMLArchive::Tag("Title") << name + " (" + wildcards + ")";
}

// Sibling elements share one name: all of them are kept.
class KeepSameNamed {
 public:
  // The archive's earlier setting is remembered here and put back by the destructor, so it is also
  // restored when the writing throws.
  explicit KeepSameNamed(XMLArchive& archive)
      : archive_(archive), replace_(archive.GetReplaceSameNamed()) {
    archive_.SetReplaceSameNamed(false);
  }
  ~KeepSameNamed() { archive_.SetReplaceSameNamed(replace_); }

 private:
  XMLArchive& archive_;
  bool replace_;
};

}  // namespace

void ApplicationDocumentsParameterInfo::Serialize(XMLArchive& archive) {
  if (archive.IsLoading() || !tree_)
    return;
  KeepSameNamed keep(archive);
  const std::string documents = GetDocumentsItemName();
  for (const auto& application : tree_->GetRoot().children) {
    // An application without wildcards is left out, whereas the type list below also writes a type
    // without patterns, with a title ending in " ()".
    const std::string wildcards = GetDocumentWildcards(*application, documents, false);
    if (!wildcards.empty())
      WriteNameAndTitle(archive, "ApplicationDocuments", application->item.GetName(), wildcards);
  }
}

void DocumentTypeListParameterInfo::Serialize(XMLArchive& archive) {
  if (archive.IsLoading() || !list_)
    return;
  KeepSameNamed keep(archive);
  for (DocumentTypeList::Iterator type = list_->GetDocumentTypes(); type.IsValid(); ++type)
    WriteNameAndTitle(archive, "DocumentType", type->name, DocumentTypeList::JoinPatterns(type));
}
