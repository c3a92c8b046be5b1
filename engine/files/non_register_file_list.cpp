/*
 * One function-local static vector holds the names, built on the first call. Names are stored in
 * lower case, so the search can compare exactly.
 */
#include "engine/files/non_register_file_list.h"

#include <algorithm>

#include "shared/errors/string_utility.h"

namespace {

std::vector<std::string>& Names() {
  static std::vector<std::string> names;
  return names;
}

}  // namespace

void NonRegisterFileList::AddNonRegisteredFile(const std::string& name) {
  const std::string lower = StringUtility::ToLower(name);
  if (!IsNonRegisteredFile(lower))
    Names().push_back(lower);
}

// Case counts here: "Setup.dll" is not found where "setup.dll" is held.
bool NonRegisterFileList::IsNonRegisteredFile(const std::string& lower_name) {
  return std::find(Names().begin(), Names().end(), lower_name) != Names().end();
}

const std::vector<std::string>& NonRegisterFileList::GetNames() {
  return Names();
}
