/*
 * Translates between enumerated values and their XML texts. Entries picks the table, and a value
 * is simply the position of its text in that table. EnumerationText goes from value to text,
 * FindEnumeration goes back, and ReadEnumeration turns a failed search into an exception.
 */
#include "controls/xml/xml_control_enumerations.h"

#include <strings.h>
#include <span>

#include "platform/win/error.h"
#include "shared/xml/xml_archive_exception.h"

namespace XMLControl {
namespace {

// The order is part of the contract: "Path" at index 2 is XMLControlBase::kFormatPath, so moving
// an entry changes what existing values mean.
constexpr const char* kIconFormats[] = {"None", "Index", "Path", "Image", "All"};
constexpr const char* kIconColors[] = {"16", "true"};
constexpr const char* kSortTypes[] = {"Text", "Value"};
constexpr const char* kEditTypes[] = {"Control", "Event"};
constexpr const char* kEditControls[] = {"EditBox", "DropDownList"};

std::span<const char* const> Entries(Enumeration table) {
  switch (table) {
    case Enumeration::kIconFormat:
      return kIconFormats;
    case Enumeration::kIconColors:
      return kIconColors;
    case Enumeration::kSortType:
      return kSortTypes;
    case Enumeration::kEditType:
      return kEditTypes;
    case Enumeration::kEditControl:
      return kEditControls;
  }
  // An empty span makes a table value outside the enumeration behave like an index or text without
  // a match.
  return {};
}

}  // namespace

std::string EnumerationText(Enumeration table, int index) {
  std::span<const char* const> entries = Entries(table);
  if (index < 0 || static_cast<std::size_t>(index) >= entries.size()) {
    return std::string();
  }
  return entries[static_cast<std::size_t>(index)];
}

int FindEnumeration(Enumeration table, const std::string& text) {
  std::span<const char* const> entries = Entries(table);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // Case is ignored, so "path" finds index 2; an empty text matches no entry.
    if (::strcasecmp(entries[i], text.c_str()) == 0) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

int ReadEnumeration(const XMLArchive& archive, Enumeration table, const std::string& text) {
  int index = FindEnumeration(table, text);
  if (index < 0) {
    throw XMLArchiveException(XMLArchiveException::kReadFailed, &archive,
                              win::ERROR_INVALID_PARAMETER);
  }
  return index;
}

}  // namespace XMLControl
