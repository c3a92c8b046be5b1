#include "engine/settings/user_image_list.h"

#include "platform/mfc/exception.h"

namespace {

// Resource numbers by image index.
constexpr win::UINT kUserIcons[] = {9002, 9002, 9003, 9004, 9005, 9006, 9010};

}  // namespace

bool UserImageList::Create() {
  if (!TalvoraImageList::Create())
    return false;
  try {
    for (win::UINT id : kUserIcons)
      AddIcon(id);
  } catch (const mfc::CResourceException&) {
    return false;
  }
  return true;
}
