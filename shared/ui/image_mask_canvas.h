// ImageMaskCanvas: a colour bitmap of the screen's format and a monochrome mask of one size, each
// selected into a memory DC of its own, to draw an image and its mask side by side (for an image
// list). The bitmaps that were in the DCs are put back and everything is freed at the end.
#ifndef SHARED_UI_IMAGE_MASK_CANVAS_H_
#define SHARED_UI_IMAGE_MASK_CANVAS_H_

#include "platform/ui/dc.h"

class ImageMaskCanvas {
 public:
  ImageMaskCanvas(int width, int height);
  ~ImageMaskCanvas();
  ImageMaskCanvas(const ImageMaskCanvas&) = delete;
  ImageMaskCanvas& operator=(const ImageMaskCanvas&) = delete;

  // False when a DC or a bitmap could not be made.
  bool IsValid() const { return valid_; }
  mfc::CDC& GetImageDC() { return image_dc_; }
  mfc::CDC& GetMaskDC() { return mask_dc_; }
  mfc::CBitmap& GetImage() { return image_; }
  mfc::CBitmap& GetMask() { return mask_; }

 private:
  mfc::CDC image_dc_;
  mfc::CDC mask_dc_;
  mfc::CBitmap image_;
  mfc::CBitmap mask_;
  win::HGDIOBJ old_image_ = nullptr;
  win::HGDIOBJ old_mask_ = nullptr;
  bool valid_ = false;
};

#endif  // SHARED_UI_IMAGE_MASK_CANVAS_H_
