// Conversions between text, hexadecimal byte text, numbers and bit masks.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "extensions/common/result_channel.h"
#include "extensions/common/script_export.h"
#include "extensions/scriptext/hex_bytes.h"

using extension::DeleteResult;
using extension::WriteResult;

namespace {

// The C run time's unsigned conversion, kept to 32 bits: larger values give the largest.
unsigned long ReadUnsigned(const std::string& text, int base) {
  // Reading stops at the first character that is no digit of the base, so "12x" gives 12 and text
  // without digits gives 0.
  unsigned long long value = std::strtoull(text.c_str(), nullptr, base);
  return value > 0xFFFFFFFFull ? 0xFFFFFFFFul : static_cast<unsigned long>(value);
}

}  // namespace

// "AB" becomes "414200": two digits for each byte, then 00 for the string's terminator.
KYV_SCRIPT_EXPORT int ConvertStringToBinary(const char* text) {
  if (!text || !*text) {
    DeleteResult("KYVConversion");
    return 0;
  }
  std::string hex;
  char pair[3];
  for (const char* c = text; *c; ++c) {
    // Without the cast a byte above 7F could be negative and print as eight digits, of which the
    // buffer would keep only the first two.
    std::snprintf(pair, sizeof pair, "%02X", static_cast<unsigned char>(*c));
    hex += pair;
  }
  WriteResult("KYVConversion", "StringToBinary", hex + "00");
  return 0;
}

KYV_SCRIPT_EXPORT int ConvertBinaryToString(const char* hex_text) {
  if (!hex_text || !*hex_text) {
    DeleteResult("KYVConversion");
    return 1;
  }
  std::string bytes = extension::HexBytes(hex_text);
  // The text ends at the first zero byte, so "414200" gives "AB" again; without a zero byte
  // everything is kept.
  WriteResult("KYVConversion", "BinaryToString", bytes.substr(0, bytes.find('\0')));
  return 0;
}

KYV_SCRIPT_EXPORT int IpNumberToBinary(const char* address) {
  DeleteResult("KYVConversion");
  if (!address || !*address)
    return 1;
  std::string text(address);
  std::string hex;
  char part[16];
  size_t start = 0;
  // The comparison includes the text's end so that an empty part after a final dot still counts:
  // "10." gives "0a 00 ".
  while (start <= text.size()) {
    size_t end = text.find('.', start);
    if (end == std::string::npos)
      end = text.size();
    std::snprintf(part, sizeof part, "%02lx ", ReadUnsigned(text.substr(start, end - start), 10));
    hex += part;
    start = end + 1;
  }
  WriteResult("KYVConversion", "IpBinary", hex);
  return 0;
}

KYV_SCRIPT_EXPORT int HexToDecimal(const char* hex_text) {
  WriteResult("HexToDecimal", "Decimal",
              std::to_string(ReadUnsigned(hex_text ? hex_text : "", 16)));
  return 0;
}

KYV_SCRIPT_EXPORT int IsBitOn(const char* argument) {
  std::string text(argument ? argument : "");
  size_t dash = text.find('-');
  unsigned long number = ReadUnsigned(text.substr(0, dash), 10);
  // The argument is number, dash, mask: "6-2" gives "true" and "4-2" gives "false". Without a dash
  // the mask is 0 and the answer "false".
  unsigned long mask = dash == std::string::npos ? 0 : ReadUnsigned(text.substr(dash + 1), 10);
  WriteResult("IsBitOn", "IsBitOn", (number & mask) ? "true" : "false");
  return 0;
}

KYV_SCRIPT_EXPORT int SetBit(const char* argument) {
  if (!argument || !*argument)
    return 0;
  // The first letter chooses between setting and clearing: "Y4-2" gives 6 and "N6-2" gives 4.
  // Without a dash the digits are the mask and the number is 0, so "Y8" gives 8.
  bool set = argument[0] == 'Y' || argument[0] == 'y';
  std::string rest(argument + 1);
  size_t dash = rest.find('-');
  std::string number_text = dash == std::string::npos ? "" : rest.substr(0, dash);
  std::string mask_text = dash == std::string::npos ? rest : rest.substr(dash + 1);
  unsigned long number = ReadUnsigned(number_text, 10);
  unsigned long mask = ReadUnsigned(mask_text, 10);
  WriteResult("SetBit", "SetBit",
              std::to_string(set ? (number | mask) : (number & ~mask & 0xFFFFFFFFul)));
  return 0;
}
