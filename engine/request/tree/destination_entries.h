// What the destination lists write alike for each entry: the destination as the user sees it and
// the destination's icon after the entry's own.
#ifndef ENGINE_REQUEST_TREE_DESTINATION_ENTRIES_H_
#define ENGINE_REQUEST_TREE_DESTINATION_ENTRIES_H_

#include <string>

#include "engine/accounts/path_mapping.h"
#include "engine/request/icon_format_parameter_info.h"
#include "shared/xml/xml_archive.h"

inline constexpr char kDestinationPathElement[] = "DestinationPath";

// The destination with the variables the user wrote, when it has any.
inline std::string ShownDestination(PathMapping& mapping) {
  return mapping.HoldsVariables() ? mapping.GetDestinationText().GetString()
                                  : mapping.GetDestinationPath().GetString();
}

// The request's icon part for one entry: its icons followed by the destination's.
inline IconFormatParameterInfo WithDestinationIcon(const IconFormatParameterInfo& icons,
                                                   int destination_icon) {
  IconFormatParameterInfo entry(icons);
  entry.AddExtraIcon(destination_icon, kDestinationPathElement);
  return entry;
}

// Reading: passes over the optional "Selected", "Enabled" and "Icon" that a Get wrote for the
// wizard to show; none of them is kept.
inline void SkipShownState(XMLArchive& archive) {
  XMLArchive::OptionalReader reader(archive);
  bool ignored = false;
  reader = "Selected";
  reader >> ignored;
  reader = "Enabled";
  reader >> ignored;
  if (archive.CurrentName() == "Icon")
    XMLArchive::ElementScope icon(archive, "Icon");
}

#endif  // ENGINE_REQUEST_TREE_DESTINATION_ENTRIES_H_
