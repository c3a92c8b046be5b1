// Indexes of the image lists' standard icons that several lists and writers name, before
// MapIconIndex.
#ifndef ENGINE_KYVFILE_STANDARD_ICONS_H_
#define ENGINE_KYVFILE_STANDARD_ICONS_H_

inline constexpr int kSearchFilterIcon = 36;

#endif  // ENGINE_KYVFILE_STANDARD_ICONS_H_
