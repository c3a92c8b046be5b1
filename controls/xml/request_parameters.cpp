/*
 * Reads optional parameters from an archive that moves forward, testing the current element's name
 * before consuming it. The typed readers convert what the string Read returns, so a false result
 * leaves both the value and the archive's position untouched.
 */
#include "controls/xml/request_parameters.h"

#include "shared/xml/xml_archive.h"
#include "shared/xml/xml_text_forms.h"

namespace XMLControl {

bool RequestParameters::IsAt(const std::string& name) const {
  // The validity test comes first so that an empty name cannot match at the end, where the current
  // name is empty too.
  return archive_.GetCurrent().IsValid() && archive_.CurrentName() == name;
}

std::string RequestParameters::NextName() const {
  return archive_.CurrentName();
}

bool RequestParameters::Read(const std::string& name, std::string& value) {
  if (!IsAt(name))
    return false;
  const XMLDOMNode element = archive_.GetCurrent();
  archive_ >> XMLArchive::Tag(name) >> value;
  // Still being on the same element means the read did not advance; without the skip the next
  // parameter would be tested against this one.
  if (archive_.GetCurrent() == element)
    archive_.SkipElement();
  return true;
}

bool RequestParameters::Read(const std::string& name, bool& value) {
  std::string text;
  if (!Read(name, text))
    return false;
  value = xml_text_forms::ReadBoolean(text);
  return true;
}

bool RequestParameters::Read(const std::string& name, int& value) {
  std::string text;
  if (!Read(name, text))
    return false;
  value = xml_text_forms::ReadDecimal32(text);
  return true;
}

bool RequestParameters::ReadHex(const std::string& name, win::DWORD& value) {
  std::string text;
  if (!Read(name, text))
    return false;
  value = xml_text_forms::ReadHex(text);
  return true;
}

std::string RequestParameters::Attribute(const std::string& name, const std::string& absent) {
  if (!archive_.HasAttribute(name))
    return absent;
  std::string text;
  archive_ >> XMLArchive::Tag(name, XMLArchive::kAttribute) >> text;
  return text;
}

}  // namespace XMLControl
