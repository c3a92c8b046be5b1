/*
 * Reads the options of a tree request from XML, and writes back just the path. The reading order
 * is part of the format, with the icon part last. Derived parameter classes call this Serialize()
 * first and then handle their own elements, so they find the path and the flags already set.
 */
#include "engine/request/tree_parameter_info.h"

#include <utility>

namespace {

constexpr char kWhiteSpace[] = " \t\r\n";

std::string TrimWhiteSpace(const std::string& text) {
  const std::size_t begin = text.find_first_not_of(kWhiteSpace);
  // Text of white space alone ends here, since substr() throws for a start of npos.
  if (begin == std::string::npos)
    return std::string();
  // For " \tA B\r\n" the first kept index is 2 and the last 4, so 4 - 2 + 1 = 3 characters remain:
  // "A B", with the inner space.
  return text.substr(begin, text.find_last_not_of(kWhiteSpace) - begin + 1);
}

}  // namespace

TreeParameterInfo::TreeParameterInfo(std::string parent_path,
                                     bool parent_data_only,
                                     bool recurse,
                                     bool selected_only,
                                     bool refresh)
    : ParameterInfo(0),
      parent_path_(std::move(parent_path)),
      parent_data_only_(parent_data_only),
      recurse_(recurse),
      selected_only_(selected_only),
      refresh_(refresh) {}

void TreeParameterInfo::Serialize(XMLArchive& archive) {
  if (archive.IsStoring()) {
    archive << XMLArchive::Tag("ParentPath") << parent_path_;
    return;
  }
  // Each element is optional and read only when it is the next one: elements out of this order
  // keep their defaults.
  std::string parent_path = parent_path_;
  XMLArchive::OptionalReader optional(archive);
  optional = "ParentPath";
  optional >> parent_path;
  // Also runs when the element was missing, so a path set earlier is trimmed too.
  parent_path_ = TrimWhiteSpace(parent_path);
  optional = "ParentDataOnly";
  optional >> parent_data_only_;
  optional = "SelectedOnly";
  optional >> selected_only_;
  optional = "Recurse";
  optional >> recurse_;
  optional = "Refresh";
  optional >> refresh_;
  IconFormatParameterInfo::Serialize(archive);
}
