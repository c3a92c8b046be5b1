// Whether a relative path read from outside input stays inside the folder it is joined to.
#ifndef SHARED_PATHS_CONFINED_PATH_H_
#define SHARED_PATHS_CONFINED_PATH_H_

#include <string_view>

// Not empty, not rooted, no drive or other ':' and no ".." component.
bool IsConfinedRelativePath(std::string_view path);

#endif  // SHARED_PATHS_CONFINED_PATH_H_
