/*
 * Turns a text number into its string, giving callers an empty one instead of an error.
 */
#include "engine/storage/engine_strings.h"

#include "platform/res/afx_resource.h"
#include "platform/res/resource.h"

std::string LoadEngineString(win::UINT id) {
  return win::LoadStringText(mfc::AfxGetResourceHandle(), id).value_or(std::string());
}
