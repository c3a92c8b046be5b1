// UserImageList: the engine's icons of the user-account and profile tree.
#ifndef ENGINE_SETTINGS_USER_IMAGE_LIST_H_
#define ENGINE_SETTINGS_USER_IMAGE_LIST_H_

#include "engine/kyvfile/t_kyv_image_list.h"
#include "shared/ui/talvora_image_list.h"

class UserImageList : public TKYVImageList<TalvoraImageList> {
 public:
  explicit UserImageList(bool large) : TKYVImageList<TalvoraImageList>(large) {}

  // Appends the seven icons of the tree (each call appends them again); false when the list
  // cannot be made or an icon cannot be loaded.
  bool Create() override;
};

#endif  // ENGINE_SETTINGS_USER_IMAGE_LIST_H_
