// Hexadecimal byte text as scripts give it: pairs of digits, high digit first; where a pair would
// start, characters that are not hexadecimal digits are skipped.
#ifndef EXTENSIONS_SCRIPTEXT_HEX_BYTES_H_
#define EXTENSIONS_SCRIPTEXT_HEX_BYTES_H_

#include <string>
#include <string_view>

namespace extension {

std::string HexBytes(std::string_view text);

}  // namespace extension

#endif  // EXTENSIONS_SCRIPTEXT_HEX_BYTES_H_
