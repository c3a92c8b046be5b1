/*
 * Loads network texts by number; a missing text becomes an empty string.
 */
#include "engine/network/network_strings.h"

#include "platform/res/afx_resource.h"
#include "platform/res/resource.h"

std::string LoadNetworkString(win::UINT id) {
  return win::LoadStringText(mfc::AfxGetResourceHandle(), id).value_or(std::string());
}
