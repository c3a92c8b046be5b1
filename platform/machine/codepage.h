// Text conversion between the machine's ANSI code page (Windows-1252), UTF-16 and UTF-8.
#ifndef PLATFORM_MACHINE_CODEPAGE_H_
#define PLATFORM_MACHINE_CODEPAGE_H_

#include <optional>
#include <string>
#include <string_view>

namespace machine {

// Every 1252 byte has a UTF-16 value; the five bytes the code page leaves undefined map to the
// control characters of the same number, as Windows maps them.
char16_t AnsiCharToWide(unsigned char c);
std::u16string AnsiToWide(std::string_view text);

// Nothing when a character has no 1252 byte: such a character is reported, never replaced.
std::optional<char> WideCharToAnsi(char16_t c);
std::optional<std::string> WideToAnsi(std::u16string_view text);

// Nothing on malformed UTF-8 or unpaired surrogates.
std::optional<std::u16string> Utf8ToWide(std::string_view text);
std::optional<std::string> WideToUtf8(std::u16string_view text);

std::string AnsiToUtf8(std::string_view text);
std::optional<std::string> Utf8ToAnsi(std::string_view text);

}  // namespace machine

#endif  // PLATFORM_MACHINE_CODEPAGE_H_
