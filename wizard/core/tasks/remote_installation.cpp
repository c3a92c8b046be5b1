/*
 * Runs the dialog modally and takes the result from its connected flag, because the dialog closes
 * itself with IDCANCEL on success too.
 */
#include "wizard/core/tasks/remote_installation.h"

#include "wizard/core/tasks/tethra_client_dlg.h"

bool RunRemoteInstallation(const std::string& address, mfc::CWnd* parent) {
  TethraClientDlg dialog(address, parent);
  dialog.DoModal();
  return dialog.IsConnected();
}
