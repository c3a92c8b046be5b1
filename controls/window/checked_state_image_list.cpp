/*
 * Draws each image on a fresh canvas, a colour bitmap with a mask, and adds the pair to the list.
 * White mask pixels let the background through, black ones show the colour bitmap. Images are
 * added in index order because checked items refer to them by number.
 */
#include "controls/window/checked_state_image_list.h"

#include "platform/ui/dc.h"
#include "platform/win/display.h"
#include "shared/ui/image_mask_canvas.h"

namespace {

constexpr int kSize = 16;
constexpr win::COLORREF kWhite = win::RGB(255, 255, 255);
constexpr win::COLORREF kBlack = win::RGB(0, 0, 0);

// The frame-control state of each image; -1 for the blank ones.
constexpr int kFrameStates[CheckedStateImageList::kImageCount] = {
    -1,
    static_cast<int>(win::DFCS_BUTTONCHECK | win::DFCS_CHECKED),
    static_cast<int>(win::DFCS_BUTTONCHECK),
    static_cast<int>(win::DFCS_CHECKED | win::DFCS_INACTIVE),
    -1,
    static_cast<int>(win::DFCS_INACTIVE)};

void DrawBlank(ImageMaskCanvas& canvas) {
  win::RECT all{0, 0, kSize, kSize};
  canvas.GetMaskDC().FillSolidRect(all, kWhite);
  canvas.GetImageDC().FillSolidRect(all, kWhite);
  win::COLORREF shadow = win::GetSysColor(win::COLOR_BTNSHADOW);
  // Dots at odd x from 1 to 15 in row 8, set in both bitmaps to be visible.
  for (int x = 1; x < kSize; x += 2) {
    win::SetPixel(canvas.GetMaskDC(), x, 8, kBlack);
    win::SetPixel(canvas.GetImageDC(), x, 8, shadow);
  }
}

void DrawCheck(ImageMaskCanvas& canvas, win::UINT state) {
  win::RECT all{0, 0, kSize, kSize};
  // Right and bottom are exclusive: the box covers x 1 to 13 and y 2 to 14.
  win::RECT box{1, 2, 14, 15};
  canvas.GetMaskDC().FillSolidRect(all, kWhite);
  canvas.GetMaskDC().FillSolidRect(box, kBlack);
  canvas.GetImageDC().FillSolidRect(all, kWhite);
  canvas.GetImageDC().DrawFrameControl(&box, win::DFC_BUTTON, state);
  // The box's inner bottom and right edges are light.
  mfc::CPen light;
  light.CreatePen(win::PS_SOLID, 1, win::GetSysColor(win::COLOR_3DLIGHT));
  win::HGDIOBJ old_pen = canvas.GetImageDC().SelectObject(&light);
  canvas.GetImageDC().MoveTo(1, 14);
  canvas.GetImageDC().LineTo(13, 14);
  canvas.GetImageDC().LineTo(13, 1);
  // The pen must be out of the device context before it is destroyed.
  canvas.GetImageDC().SelectObject(old_pen);
}

}  // namespace

bool CheckedStateImageList::Create() {
  if (!CImageList::Create(kSize, kSize, win::ILC_COLOR32 | win::ILC_MASK, 0, 2))
    return false;
  for (int image = 0; image < kImageCount; ++image) {
    bool added = false;
    {
      ImageMaskCanvas canvas(kSize, kSize);
      if (canvas.IsValid()) {
        // DFCS_BUTTONCHECK is 0, so image 2 has state 0 and still counts as a box.
        if (kFrameStates[image] < 0)
          DrawBlank(canvas);
        else
          DrawCheck(canvas, static_cast<win::UINT>(kFrameStates[image]));
        // Add returns the new index, or -1 on failure.
        added = Add(&canvas.GetImage(), &canvas.GetMask()) == image;
      }
    }
    if (!added) {
      DeleteImageList();
      return false;
    }
  }
  return true;
}
