/*
 * Makes a colour bitmap and a one-bit mask of equal size, ready for drawing in two memory DCs
 * until the destructor deselects them.
 */
#include "shared/ui/image_mask_canvas.h"

#include "platform/win/display.h"

ImageMaskCanvas::ImageMaskCanvas(int width, int height) {
  mfc::CDC* screen = mfc::CDC::FromHandle(win::GetDC(nullptr));
  if (!image_dc_.CreateCompatibleDC(screen) || !mask_dc_.CreateCompatibleDC(screen) ||
      !image_.CreateCompatibleBitmap(screen, width, height) ||
      !mask_.CreateBitmap(width, height, 1, 1, nullptr))
    return;
  old_image_ = image_dc_.SelectObject(image_.m_hObject);
  old_mask_ = mask_dc_.SelectObject(mask_.m_hObject);
  valid_ = old_image_ && old_mask_;
}

ImageMaskCanvas::~ImageMaskCanvas() {
  // GDI does not delete a bitmap that is still selected into a DC.
  if (old_image_)
    image_dc_.SelectObject(old_image_);
  if (old_mask_)
    mask_dc_.SelectObject(old_mask_);
}
