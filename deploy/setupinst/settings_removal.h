// Removing the program's settings keys on uninstallation.
#ifndef DEPLOY_SETUPINST_SETTINGS_REMOVAL_H_
#define DEPLOY_SETUPINST_SETTINGS_REMOVAL_H_

#include <string>

#include "platform/win/types.h"

namespace setupinst {

// Deletes the key and everything below it. A sub-key that cannot be opened or deleted is passed
// over, and then the key itself stays. True when the key is gone.
bool DeleteKeyTree(win::HKEY root, const std::string& path);

// Deletes the key when it has no sub-key, whatever values it holds.
void DeleteKeyIfNoSubkeys(win::HKEY root, const std::string& path);

// The settings of program version `version` ("4.0") under both roots, then the parents that no
// other version or product still uses.
void RemoveProgramSettings(const std::string& version);

}  // namespace setupinst

#endif  // DEPLOY_SETUPINST_SETTINGS_REMOVAL_H_
