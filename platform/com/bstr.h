// BSTR: a length-prefixed UTF-16 string that may hold embedded NULs, owned by whoever the COM
// rules say (callee allocates out strings, caller frees them with SysFreeString).
#ifndef PLATFORM_COM_BSTR_H_
#define PLATFORM_COM_BSTR_H_

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/com/guid.h"

namespace win {

using BSTR = OLECHAR*;

// Null for a null text; else a copy up to the first NUL.
BSTR SysAllocString(LPCOLESTR text);
// `length` characters of `text` (NULs included); zero-filled when `text` is null.
BSTR SysAllocStringLen(LPCOLESTR text, UINT length);
// `length` bytes of `bytes`, which need not be even (an odd byte count keeps its length).
BSTR SysAllocStringByteLen(const char* bytes, UINT length);
// Replace *string with a new copy; FALSE (leaving it unchanged) when out of memory.
INT SysReAllocString(BSTR* string, LPCOLESTR text);
INT SysReAllocStringLen(BSTR* string, LPCOLESTR text, UINT length);
void SysFreeString(BSTR string);
// 0 for a null BSTR, which COM treats as the empty string.
UINT SysStringLen(BSTR string);
UINT SysStringByteLen(BSTR string);

// Conversions between ANSI text (Windows-1252) and BSTR; the whole BSTR length counts, so
// embedded NULs survive. Nothing when a character has no 1252 byte.
BSTR AnsiToBstr(std::string_view text);
std::optional<std::string> BstrToAnsi(BSTR string);
BSTR WideToBstr(std::u16string_view text);
std::u16string_view BstrView(BSTR string);

// Owns one BSTR.
class UniqueBstr {
 public:
  UniqueBstr() = default;
  // Takes ownership of `string`.
  explicit UniqueBstr(BSTR string) : string_(string) {}
  static UniqueBstr From(std::u16string_view text) { return UniqueBstr(WideToBstr(text)); }
  UniqueBstr(UniqueBstr&& other) noexcept : string_(other.Release()) {}
  UniqueBstr& operator=(UniqueBstr&& other) noexcept {
    Reset(other.Release());
    return *this;
  }
  ~UniqueBstr() { SysFreeString(string_); }

  BSTR Get() const { return string_; }
  BSTR Release() { return std::exchange(string_, nullptr); }
  void Reset(BSTR string = nullptr) { SysFreeString(std::exchange(string_, string)); }
  // For an out parameter; frees any string held.
  BSTR* ReleaseAndGetAddressOf() {
    Reset();
    return &string_;
  }
  std::u16string_view View() const { return BstrView(string_); }
  UINT Length() const { return SysStringLen(string_); }

 private:
  BSTR string_ = nullptr;
};

}  // namespace win

#endif  // PLATFORM_COM_BSTR_H_
