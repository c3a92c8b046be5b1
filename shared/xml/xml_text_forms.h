// The text forms in which values travel as XML element text: upper-case hexadecimal of fixed
// width for unsigned 8-, 16- and 32-bit values, decimal for other integers, "true"/"false".
// Reading never fails: a badly formed number reads as 0 or as its leading part.
#ifndef SHARED_XML_XML_TEXT_FORMS_H_
#define SHARED_XML_XML_TEXT_FORMS_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace xml_text_forms {

// `digits` upper-case hexadecimal digits (more when the value needs them).
std::string Hex(std::uint32_t value, int digits);
// As sscanf "%X": white space, an optional sign and "0x", then hexadecimal digits; 0 when none.
std::uint32_t ReadHex(std::string_view text);

std::string Decimal(std::int64_t value);
std::string Decimal(std::uint64_t value);
// As the C library's atoi family: white space, an optional sign, digits up to the first other
// character; no digit gives 0; values beyond the range wrap around.
std::int32_t ReadDecimal32(std::string_view text);
std::int64_t ReadDecimal64(std::string_view text);

std::string Boolean(bool value);
// False only when the text begins with '0', 'F' or 'f'.
bool ReadBoolean(std::string_view text);

}  // namespace xml_text_forms

#endif  // SHARED_XML_XML_TEXT_FORMS_H_
