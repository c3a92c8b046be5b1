// The section names of an INI file, or the key names of one section, as the private-profile call
// lists them: zero-terminated names one after another, ended by an empty name.
#ifndef SHARED_PATHS_INI_NAMES_H_
#define SHARED_PATHS_INI_NAMES_H_

#include <string>

#include "shared/memory/reference_counted_buffer.h"

using IniNameBuffer = ReferenceCounterPtr<CharBuffer>;

// A null section lists the sections of the file.
IniNameBuffer ReadIniNames(const char* section, const std::string& file);

// The name at `position`, and the position of the next one.
std::string IniNameAt(const IniNameBuffer& names, int* position);

#endif  // SHARED_PATHS_INI_NAMES_H_
