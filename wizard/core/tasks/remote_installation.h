// The remote installation of the program on a source machine, shown to the user as a modal
// dialog over `parent`: true once the source runs the program and is connected.
#ifndef WIZARD_CORE_TASKS_REMOTE_INSTALLATION_H_
#define WIZARD_CORE_TASKS_REMOTE_INSTALLATION_H_

#include <string>

namespace mfc {
class CWnd;
}  // namespace mfc

bool RunRemoteInstallation(const std::string& address, mfc::CWnd* parent);

#endif  // WIZARD_CORE_TASKS_REMOTE_INSTALLATION_H_
