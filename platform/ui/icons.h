// Icons: the standard icons (IDI_*), icons taken from files (ExtractIconEx) and their handles.
// The system's own files ("shell32.dll", "mydocs.dll" ...) answer from an icon set drawn by the
// layer, keyed by file and icon number; ".ico" files and the resource libraries of this suite
// answer their own icons; any other file has none.
#ifndef PLATFORM_UI_ICONS_H_
#define PLATFORM_UI_ICONS_H_

#include "platform/res/image.h"
#include "platform/res/resource.h"
#include "platform/win/types.h"

namespace win {

inline const char* const IDI_APPLICATION = MAKEINTRESOURCE(32512);
inline const char* const IDI_HAND = MAKEINTRESOURCE(32513);
inline const char* const IDI_ERROR = IDI_HAND;
inline const char* const IDI_QUESTION = MAKEINTRESOURCE(32514);
inline const char* const IDI_EXCLAMATION = MAKEINTRESOURCE(32515);
inline const char* const IDI_WARNING = IDI_EXCLAMATION;
inline const char* const IDI_ASTERISK = MAKEINTRESOURCE(32516);
inline const char* const IDI_INFORMATION = IDI_ASTERISK;

// Icon number n >= 0 is the (n+1)-th icon of the file, -n the icon whose resource id is n.
// Fills up to `count` icons of 32 (large) and 16 (small) pixels from `index` on and returns how
// many; with index -1 and no arrays, the number of icons the file has.
UINT ExtractIconEx(const char* file, int index, HICON* large, HICON* small, UINT count);
// Icons that the layer made (ExtractIconEx, CopyIcon); shared ones stay.
BOOL DestroyIcon(HICON icon);
HICON CopyIcon(HICON icon);

}  // namespace win

#endif  // PLATFORM_UI_ICONS_H_
