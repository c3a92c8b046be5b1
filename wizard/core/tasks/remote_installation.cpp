#include "wizard/core/tasks/remote_installation.h"

bool RunRemoteInstallation(const std::string&, mfc::CWnd*) {
  return false;
}
