// The fixed tables of texts that item and request XML use for its enumerated values. A value is
// written as its text and read by comparing the text, in any case, with each entry in order.
#ifndef CONTROLS_XML_XML_CONTROL_ENUMERATIONS_H_
#define CONTROLS_XML_XML_CONTROL_ENUMERATIONS_H_

#include <string>

class XMLArchive;

namespace XMLControl {

enum class Enumeration {
  kIconFormat,   // "None", "Index", "Path", "Image", "All"
  kIconColors,   // "16", "true"
  kSortType,     // "Text", "Value"
  kEditType,     // "Control", "Event"
  kEditControl,  // "EditBox", "DropDownList"
};

// The text of entry `index`; empty when there is no such entry.
std::string EnumerationText(Enumeration table, int index);
// The index of the entry matching `text`, or -1.
int FindEnumeration(Enumeration table, const std::string& text);
// As FindEnumeration, but no match raises XMLArchiveException code 9 with Win32 87 for
// `archive`.
int ReadEnumeration(const XMLArchive& archive, Enumeration table, const std::string& text);

}  // namespace XMLControl

#endif  // CONTROLS_XML_XML_CONTROL_ENUMERATIONS_H_
