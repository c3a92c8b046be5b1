// The six 16 x 16 state images of a checked tree, drawn at run time: 0 blank, 1 checked box,
// 2 empty box, 3 checked box drawn inactive, 4 a dotted line continuing the tree's lines,
// 5 empty box drawn inactive.
#ifndef CONTROLS_WINDOW_CHECKED_STATE_IMAGE_LIST_H_
#define CONTROLS_WINDOW_CHECKED_STATE_IMAGE_LIST_H_

#include "platform/ui/image_list.h"

class CheckedStateImageList : public mfc::CImageList {
 public:
  static constexpr int kImageCount = 6;

  // Makes the six images; false (with no list) when the list or an image cannot be made.
  bool Create();
};

#endif  // CONTROLS_WINDOW_CHECKED_STATE_IMAGE_LIST_H_
