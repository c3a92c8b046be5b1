// LogImageList: the icons of the event levels (error, warning, information at indexes 0 to 2),
// recorded so that responses can send each icon once.
#ifndef ENGINE_KYVFILE_LOG_IMAGE_LIST_H_
#define ENGINE_KYVFILE_LOG_IMAGE_LIST_H_

#include "engine/kyvfile/t_kyv_image_list.h"
#include "shared/ui/talvora_image_list.h"

class LogImageList : public TKYVImageList<TalvoraImageList> {
 public:
  static constexpr win::UINT kErrorIcon = 9007;
  static constexpr win::UINT kWarningIcon = 9008;
  static constexpr win::UINT kInformationIcon = 9009;

  explicit LogImageList(bool large) : TKYVImageList<TalvoraImageList>(large) {}

  // Makes the list with the three icons; false when one cannot be loaded.
  bool Create() override;
};

#endif  // ENGINE_KYVFILE_LOG_IMAGE_LIST_H_
