/*
 * Loads the three level icons in the order error, warning, information, which is what fixes their
 * indexes.
 */
#include "engine/kyvfile/log_image_list.h"

#include "platform/mfc/exception.h"

bool LogImageList::Create() {
  if (GetSafeHandle())
    return true;
  if (!TalvoraImageList::Create())
    return false;
  try {
    for (win::UINT icon : {kErrorIcon, kWarningIcon, kInformationIcon})
      AddIcon(icon);
  } catch (const mfc::CResourceException&) {
    return false;
  }
  return true;
}
