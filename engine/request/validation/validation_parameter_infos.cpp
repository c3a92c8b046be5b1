/*
 * Handles an optional output path for one request and, for the other, reads the user's choice
 * straight into the message tree held by reference.
 */
#include "engine/request/validation/validation_parameter_infos.h"

#include "engine/dispatch/request_names.h"
#include "engine/request/message_tree.h"
#include "engine/request/validation/validation_tree_parameter_info.h"
#include "platform/win/error.h"

void ValidateParameterInfo::Serialize(XMLArchive& archive) {
  if (archive.IsStoring())
    archive << XMLArchive::Tag(request_names::kPath) << path_;
  else if (!IsAbsent(archive, request_names::kPath))
    archive >> XMLArchive::Tag(request_names::kPath) >> path_;
}

void FixValidatedParameterInfo::Serialize(XMLArchive& archive) {
  if (archive.IsStoring())
    return;
  ValidationTreeParameterInfo form;
  // The form reads ParentPath and finds its node. While loading it leaves the items alone, so they
  // are still next in the archive for the call below.
  form.SetTree(&tree_);
  form.Serialize(archive);
  MessageNode* node = form.FindNode();
  if (!node)
    throw XMLArchiveException(XMLArchiveException::kReadFailed, &archive, win::ERROR_INVALID_DATA);
  tree_.SerializeXML(archive, *node, form);
  tree_.PropagateSelection();
}
