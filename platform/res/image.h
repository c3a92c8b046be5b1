// Images of resource libraries: bitmaps, icons and cursors kept as PNG files of our own. Loading
// gives a handle to the image; handles are shared per module and name (as shared icons are) and
// stay valid while the module is loaded. The GUI layer draws them from their bytes.
#ifndef PLATFORM_RES_IMAGE_H_
#define PLATFORM_RES_IMAGE_H_

#include <span>

#include "platform/res/resource.h"
#include "platform/win/types.h"

namespace win {

inline constexpr UINT IMAGE_BITMAP = 0;
inline constexpr UINT IMAGE_ICON = 1;
inline constexpr UINT IMAGE_CURSOR = 2;

inline constexpr UINT LR_DEFAULTCOLOR = 0x0000;
inline constexpr UINT LR_DEFAULTSIZE = 0x0040;
inline constexpr UINT LR_SHARED = 0x8000;

// The standard cursors (LoadCursor with a null instance): handles without pictures.
inline const char* const IDC_ARROW = MAKEINTRESOURCE(32512);
inline const char* const IDC_WAIT = MAKEINTRESOURCE(32514);
inline const char* const IDC_APPSTARTING = MAKEINTRESOURCE(32650);
inline const char* const IDC_HELP = MAKEINTRESOURCE(32651);

// Null with the last error of FindResource when the module has no such image.
HBITMAP LoadBitmap(HINSTANCE instance, const char* name);
HICON LoadIcon(HINSTANCE instance, const char* name);
HCURSOR LoadCursor(HINSTANCE instance, const char* name);
// `width`, `height` and `flags` choose nothing here: each image has one size.
HANDLE LoadImage(HINSTANCE instance,
                 const char* name,
                 UINT type,
                 int width,
                 int height,
                 UINT flags);

// Where the standard icons come from (LoadIcon with a null instance and an IDI_* number): the
// GUI layer, which draws them. Null from the source for a number it does not know.
using StandardIconSource = HICON (*)(WORD id);
void SetStandardIconSource(StandardIconSource source);

// The kind (IMAGE_BITMAP ...) and PNG bytes behind a handle these calls gave; false for any other
// handle.
bool ImageOf(HANDLE image, UINT* type, std::span<const BYTE>* png);

}  // namespace win

#endif  // PLATFORM_RES_IMAGE_H_
