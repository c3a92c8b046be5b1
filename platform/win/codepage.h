// The machine's code page conversions (platform/machine/codepage.h) under their Win32-side names.
#ifndef PLATFORM_WIN_CODEPAGE_H_
#define PLATFORM_WIN_CODEPAGE_H_

#include "platform/machine/codepage.h"

namespace win {

using machine::AnsiCharToWide;
using machine::AnsiToUtf8;
using machine::AnsiToWide;
using machine::Utf8ToAnsi;
using machine::Utf8ToWide;
using machine::WideCharToAnsi;
using machine::WideToAnsi;
using machine::WideToUtf8;

}  // namespace win

#endif  // PLATFORM_WIN_CODEPAGE_H_
