// Icons as pictures, for the GUI layer's sources. Internal to platform/ui.
#ifndef PLATFORM_UI_ICON_IMAGE_H_
#define PLATFORM_UI_ICON_IMAGE_H_

#include <QImage>
#include <string_view>

#include "platform/win/types.h"

namespace ui {

// The picture of an icon at `size` pixels (0: its own size) (an icon of a resource library, one the
// layer made, or a standard one); a null image for any other handle.
QImage IconImage(win::HICON icon, int size);
// A new icon handle over a picture (ARGB32), destroyed with DestroyIcon.
win::HICON MakeIcon(const QImage& image);

// The layer's own icon set for a system file (by its name without folder, case ignored): the
// number of icons, and the picture of one (icon number as ExtractIconEx takes it) at `size`.
// Null image when the file has no such icon; -1 icons for a file that is not in the set.
int SystemIconCount(std::string_view file_name);
QImage SystemIcon(std::string_view file_name, int number, int size);
// The standard icons (IDI_* ids), null for another id.
QImage StandardIcon(win::WORD id, int size);

}  // namespace ui

#endif  // PLATFORM_UI_ICON_IMAGE_H_
