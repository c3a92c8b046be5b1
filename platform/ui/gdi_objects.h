// The objects behind GDI handles. Internal to platform/ui.
#ifndef PLATFORM_UI_GDI_OBJECTS_H_
#define PLATFORM_UI_GDI_OBJECTS_H_

#include <QImage>
#include <QRegion>
#include <functional>
#include <vector>

#include "platform/ui/gdi.h"

namespace ui {

struct BitmapObject {
  QImage image;  // RGB32; a monochrome bitmap holds black and white only
  bool monochrome = false;
  bool selected = false;
};

// Runs `draw` on the picture of the bitmap selected into `dc` with its clipping region (an empty
// region: no clipping); false for a DC without one.
bool DrawOnDc(win::HDC dc, const std::function<void(QImage& surface, const QRegion& clip)>& draw);

// Paints a picture (with its alpha) onto the DC's bitmap at x, y, within its clipping region.
bool DrawPicture(win::HDC dc, int x, int y, const QImage& picture);

}  // namespace ui

#endif  // PLATFORM_UI_GDI_OBJECTS_H_
