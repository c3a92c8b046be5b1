// Removing the program's traces on uninstallation: the companion packages' uninstallers and the
// files the program leaves behind.
#ifndef DEPLOY_SETUPINST_PROGRAM_REMOVAL_H_
#define DEPLOY_SETUPINST_PROGRAM_REMOVAL_H_

#include <string>

namespace setupinst {

// Uninstall key names of the companion packages.
inline constexpr char kExamplesPackage[] = "VarnellTanExamples";
inline constexpr char kToolsPackage[] = "VarnellTanTools";
inline constexpr char kScriptsPackage[] = "VarnellTanScripts";

// Runs the "Uninst.exe" of the package's uninstall string with "-a " and the rest of that string,
// and waits until it has ended; nothing happens when the string names no "Uninst.exe".
void RemovePackage(const std::string& package_key);

// Deletes the files of `folder` matching `pattern`, stopping at the first that cannot be deleted.
void DeleteMatchingFiles(const std::string& folder, const std::string& pattern);

// The packages (the tools package only when its entry has no display name, that is, when it was
// not installed on its own), then the logs and options files.
void RemoveProgramTraces();

}  // namespace setupinst

#endif  // DEPLOY_SETUPINST_PROGRAM_REMOVAL_H_
