// RequestParameters: reads the optional parameters of a control request in their fixed order.
// A parameter is read only when the element that comes next carries its name; an element out of
// order is not read and its parameter keeps its default. Once a parameter's value is read the
// reading moves on to the next element, also past an element whose attributes nobody reads.
#ifndef CONTROLS_XML_REQUEST_PARAMETERS_H_
#define CONTROLS_XML_REQUEST_PARAMETERS_H_

#include <string>

#include "platform/win/types.h"

class XMLArchive;

namespace XMLControl {

class RequestParameters {
 public:
  explicit RequestParameters(XMLArchive& archive) : archive_(archive) {}

  // The element that comes next is named `name`.
  bool IsAt(const std::string& name) const;
  // The name of the element that comes next; empty at the end.
  std::string NextName() const;

  // Each reads the parameter when it comes next; true when it was read.
  bool Read(const std::string& name, std::string& value);
  // False when the text begins with '0', 'F' or 'f'; true otherwise, an empty text included.
  bool Read(const std::string& name, bool& value);
  // Decimal, as atoi reads it.
  bool Read(const std::string& name, int& value);
  // Hexadecimal; 0 when the text is not hexadecimal.
  bool ReadHex(const std::string& name, win::DWORD& value);
  // The attributes of the element that comes next: `absent` for one it does not carry.
  std::string Attribute(const std::string& name, const std::string& absent);

  XMLArchive& GetArchive() { return archive_; }

 private:
  XMLArchive& archive_;
};

}  // namespace XMLControl

#endif  // CONTROLS_XML_REQUEST_PARAMETERS_H_
