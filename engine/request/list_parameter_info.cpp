/*
 * Reads the fixed parts first, because the closing loop takes whatever elements remain as list
 * names, keeping a repeated name once.
 */
#include "engine/request/list_parameter_info.h"

void ListParameterInfo::Serialize(XMLArchive& archive) {
  if (archive.IsStoring())
    return;
  XMLArchive::OptionalReader optional(archive);
  optional = "ItemName";
  optional >> item_name_;
  IconFormatParameterInfo::Serialize(archive);
  for (std::string name = archive.CurrentName(); !name.empty(); name = archive.CurrentName()) {
    std::string ignored;
    archive >> XMLArchive::Tag(name) >> ignored;
    names_.insert(name);
  }
}
