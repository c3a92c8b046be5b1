#include "platform/win/display.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <string>

#include "platform/win/error.h"
#include "platform/win/registry.h"

namespace win {
namespace {

// The emulated screen: one monitor, 1024 x 768 in true colour at 96 dots per inch.
constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;
constexpr int kBitsPerPixel = 32;
constexpr int kDotsPerInch = 96;

HDC const kScreenDc = reinterpret_cast<HDC>(static_cast<ULONG_PTR>(0x5C3E));

struct SystemColor {
  const char* name;  // value name under HKCU\Control Panel\Colors
  COLORREF standard;
};

constexpr std::array<SystemColor, 31> kColors = {{
    {"Scrollbar", RGB(212, 208, 200)},
    {"Background", RGB(58, 110, 165)},
    {"ActiveTitle", RGB(10, 36, 106)},
    {"InactiveTitle", RGB(128, 128, 128)},
    {"Menu", RGB(212, 208, 200)},
    {"Window", RGB(255, 255, 255)},
    {"WindowFrame", RGB(0, 0, 0)},
    {"MenuText", RGB(0, 0, 0)},
    {"WindowText", RGB(0, 0, 0)},
    {"TitleText", RGB(255, 255, 255)},
    {"ActiveBorder", RGB(212, 208, 200)},
    {"InactiveBorder", RGB(212, 208, 200)},
    {"AppWorkspace", RGB(128, 128, 128)},
    {"Hilight", RGB(10, 36, 106)},
    {"HilightText", RGB(255, 255, 255)},
    {"ButtonFace", RGB(212, 208, 200)},
    {"ButtonShadow", RGB(128, 128, 128)},
    {"GrayText", RGB(128, 128, 128)},
    {"ButtonText", RGB(0, 0, 0)},
    {"InactiveTitleText", RGB(212, 208, 200)},
    {"ButtonHilight", RGB(255, 255, 255)},
    {"ButtonDkShadow", RGB(64, 64, 64)},
    {"ButtonLight", RGB(212, 208, 200)},
    {"InfoText", RGB(0, 0, 0)},
    {"InfoWindow", RGB(255, 255, 225)},
    {"ButtonAlternateFace", RGB(181, 181, 181)},
    {"HotTrackingColor", RGB(0, 0, 128)},
    {"GradientActiveTitle", RGB(166, 202, 240)},
    {"GradientInactiveTitle", RGB(192, 192, 192)},
    {"MenuHilight", RGB(49, 106, 197)},
    {"MenuBar", RGB(236, 233, 216)},
}};

// The user's colour as Windows keeps it: three decimal numbers "R G B".
bool ReadUserColor(const char* name, COLORREF* color) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, "Control Panel\\Colors", 0, KEY_QUERY_VALUE, &key) !=
      ERROR_SUCCESS)
    return false;
  char text[32] = {};
  DWORD size = sizeof text - 1;
  DWORD type = 0;
  LONG result = RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
  RegCloseKey(key);
  if (result != ERROR_SUCCESS || type != REG_SZ)
    return false;
  unsigned r = 0, g = 0, b = 0;
  char rest = 0;
  if (std::sscanf(text, "%u %u %u %c", &r, &g, &b, &rest) != 3 || r > 255 || g > 255 || b > 255)
    return false;
  *color = RGB(static_cast<BYTE>(r), static_cast<BYTE>(g), static_cast<BYTE>(b));
  return true;
}

}  // namespace

int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN:
      return kScreenWidth;
    case SM_CYSCREEN:
      return kScreenHeight;
    case SM_CXICON:
    case SM_CYICON:
      return 32;
    case SM_CXSMICON:
    case SM_CYSMICON:
      return 16;
    case SM_CMONITORS:
    case SM_CXBORDER:
    case SM_CYBORDER:
      return 1;
    case SM_CXEDGE:
    case SM_CYEDGE:
      return 2;
    case SM_CXHTHUMB:
      return 16;
    default:
      return 0;
  }
}

std::atomic<HDC (*)(HWND)> get_window_dc{nullptr};
std::atomic<int (*)(HWND, HDC)> release_window_dc{nullptr};

HDC GetDC(HWND window) {
  if (!window)
    return kScreenDc;
  auto get = get_window_dc.load();
  return get ? get(window) : nullptr;
}

int ReleaseDC(HWND window, HDC dc) {
  if (dc == kScreenDc)
    return 1;
  auto release = release_window_dc.load();
  return release ? release(window, dc) : 0;
}

void SetWindowDcSource(WindowDcSource source) {
  release_window_dc.store(source.release);
  get_window_dc.store(source.get);
}

int GetDeviceCaps(HDC dc, int index) {
  if (dc != kScreenDc)
    return 0;
  switch (index) {
    case HORZRES:
      return kScreenWidth;
    case VERTRES:
      return kScreenHeight;
    case BITSPIXEL:
      return kBitsPerPixel;
    case PLANES:
      return 1;
    case NUMCOLORS:
      return -1;  // more than 256 colours
    case RASTERCAPS:
      return RC_BITBLT | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT;
    case LOGPIXELSX:
    case LOGPIXELSY:
      return kDotsPerInch;
    case SIZEPALETTE:
      return 0;
    default:
      return 0;
  }
}

DWORD GetSysColor(int index) {
  if (index < 0 || index >= static_cast<int>(kColors.size()))
    return 0;
  COLORREF color = kColors[index].standard;
  ReadUserColor(kColors[index].name, &color);
  return color;
}

}  // namespace win
