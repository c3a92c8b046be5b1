#include "shared/xml/xml_text_forms.h"

#include <cstdio>

namespace xml_text_forms {

namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::uint64_t ReadWrapping(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) {
    ++i;
  }
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  std::uint64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + static_cast<std::uint64_t>(text[i] - '0');
  }
  return negative ? ~value + 1 : value;
}

}  // namespace

std::string Hex(std::uint32_t value, int digits) {
  char buffer[16];
  std::snprintf(buffer, sizeof(buffer), "%0*X", digits, value);
  return buffer;
}

std::uint32_t ReadHex(std::string_view text) {
  const std::string terminated(text);
  unsigned int value = 0;
  if (std::sscanf(terminated.c_str(), "%X", &value) != 1) {
    return 0;
  }
  return value;
}

std::string Decimal(std::int64_t value) {
  return std::to_string(value);
}

std::string Decimal(std::uint64_t value) {
  return std::to_string(value);
}

std::int32_t ReadDecimal32(std::string_view text) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(ReadWrapping(text)));
}

std::int64_t ReadDecimal64(std::string_view text) {
  return static_cast<std::int64_t>(ReadWrapping(text));
}

std::string Boolean(bool value) {
  return value ? "true" : "false";
}

bool ReadBoolean(std::string_view text) {
  return text.empty() || (text[0] != '0' && text[0] != 'F' && text[0] != 'f');
}

}  // namespace xml_text_forms
