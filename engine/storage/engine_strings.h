// Numbers of the engine's own texts in its resource library, and their loading.
#ifndef ENGINE_STORAGE_ENGINE_STRINGS_H_
#define ENGINE_STORAGE_ENGINE_STRINGS_H_

#include <string>

#include "platform/win/types.h"

inline constexpr win::UINT kReadingExclusionListString = 9608;
inline constexpr win::UINT kFloppyTitleString = 9615;
inline constexpr win::UINT kRemovableDiskTitleString = 9616;
inline constexpr win::UINT kNetworkDriveTitleString = 9617;
// The own title and the owner title format of each special folder, in the order of the
// special-folder table.
inline constexpr win::UINT kSpecialFolderTitleStrings = 9624;
// The progress texts of the storing and applying walks.
inline constexpr win::UINT kStoringString = 9640;
inline constexpr win::UINT kMigratingString = 9641;
inline constexpr win::UINT kUpdatingFileRegistrationString = 9809;
// File sizes: "%d bytes", then a whole number and a tenth of Kb, Gb and Mb.
inline constexpr win::UINT kFileSizeBytesString = 9835;
inline constexpr win::UINT kFileSizeKbString = 9836;
inline constexpr win::UINT kFileSizeGbString = 9837;
inline constexpr win::UINT kFileSizeMbString = 9838;
inline constexpr win::UINT kStoringItemString = 9860;

// Text `id` of the current resource module; empty when it has none.
std::string LoadEngineString(win::UINT id);

#endif  // ENGINE_STORAGE_ENGINE_STRINGS_H_
