/*
 * Carries a remote installation forward as a chain of window messages. OnInitDialog finds the
 * setup program and starts the installer; its reports pass through StateUpdate and WindowProc to
 * OnStateChanged, which on a finished, error-free report starts the machine search. A machine with
 * the right address then sets the connected flag. Success and failure both close the dialog by a
 * posted IDCANCEL, so only IsConnected tells them apart.
 */
#include "wizard/core/tasks/tethra_client_dlg.h"

#include "platform/com/com_error.h"
#include "platform/ui/user.h"
#include "platform/win/files.h"
#include "platform/win/volumes.h"
#include "shared/ui/quor_message_box.h"
#include "shared/ui/resource_helpers.h"
#include "wizard/core/grell_options_manager.h"
#include "wizard/driver/finder/machine_finder_clients.h"

namespace {

constexpr int kStatusText = 3805;
constexpr win::UINT kIcon = 3329;
constexpr win::UINT kEstablishing = 1125;
constexpr win::UINT kWaitingForServer = 1126;
constexpr win::UINT kInsertCd = 1122;
constexpr win::UINT kConnectFailed = 1123;
constexpr win::UINT kDisconnected = 1124;
constexpr win::UINT kWrongVersion = 1127;
constexpr win::UINT kNotSupported = 1129;
constexpr win::LONG kFinishedState = 4;
constexpr win::LONG kAccessDenied = 5;
constexpr win::LONG kVersionRefused = 10;
constexpr int kBroadcastDelayMs = 250;

}  // namespace

TethraClientDlg::TethraClientDlg(const std::string& address, mfc::CWnd* parent)
    : QuorDialog(kTemplate, parent),
      status_text_(LoadResourceString(kEstablishing)),
      address_(address) {}

TethraClientDlg::~TethraClientDlg() {
  CleanUp();
}

void TethraClientDlg::DoDataExchange(mfc::CDataExchange* exchange) {
  QuorDialog::DoDataExchange(exchange);
  // UpdateData(false) runs this to copy status_text_ into the control, so a new text shows only
  // after that call.
  mfc::DDX_Text(exchange, kStatusText, status_text_);
}

bool TethraClientDlg::OnInitDialog() {
  QuorDialog::OnInitDialog();
  if (!installer_.IsValid()) {
    QuorMessageBox(kNotSupported, win::MB_OK);
    // The cancel is posted, not called, so that initialisation is over before the dialog closes.
    PostMessage(win::WM_COMMAND, win::IDCANCEL);
    return true;
  }
  SetWindowIcons(m_hWnd, kIcon);
  const std::string setup = FindSetupPath();
  if (!setup.empty()) {
    // The dialog listens before it connects, so that a report sent while Connect still runs is not
    // missed.
    Advise(installer_);
    bool refused = false;
    try {
      installer_.Connect(kInstallerPort, kInstallerVersion, address_, setup, kSetupCommandLine);
    } catch (const win::_com_error&) {
      // An address or setup path the installer refuses is a refused connection, not an end of
      // the wizard.
      refused = true;
    }
    if (refused || installer_.GetLastError() != 0) {
      Fail(kConnectFailed);
      return true;
    }
  }
  CenterWindow();
  win::SetForegroundWindow(m_hWnd);
  return true;
}

std::string TethraClientDlg::FindSetupPath() {
  const win::DWORD drives = win::GetLogicalDrives();
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    // Bit 0 stands for A, so D is tested with 1 << 3 = 8.
    if (!(drives & (1u << (letter - 'A'))))
      continue;
    const std::string root = std::string(1, letter) + ":\\";
    if (win::GetDriveType(root.c_str()) != win::DRIVE_CDROM)
      continue;
    const std::string path = root + kSetupPath;
    const std::string prompt = FormatString(kInsertCd, path.c_str());
    // Retry tests the same drive again; any other answer gives this drive up and the search goes
    // on with the next CD drive.
    while (win::GetFileAttributes(path.c_str()) == win::INVALID_FILE_ATTRIBUTES) {
      if (QuorMessageBox(prompt, win::MB_RETRYCANCEL).GetAnswer() != win::IDRETRY)
        break;
    }
    // The loop ends both when the file appears and when the user gives up, so the file is tested
    // once more.
    if (win::GetFileAttributes(path.c_str()) != win::INVALID_FILE_ATTRIBUTES)
      return path;
  }
  return std::string();
}

void TethraClientDlg::StateUpdate(win::LONG state, win::LONG error) {
  install_state_ = state;
  install_error_ = error;
  // Each report travels with its message: events may come faster than the dialog reads them.
  PostMessage(kStateChangedMessage, static_cast<win::WPARAM>(state), error);
}

void TethraClientDlg::OnMachineFound(const KYVMachineWrapper& machine) {
  // Addresses are compared as text, so address_ has to be written the way the finder writes it.
  if (machine.GetAddress() != address_)
    return;
  // The search is cancelled on the dialog's thread: this thread is the one the cancel waits for.
  PostMessage(kSourceUpMessage);
}

void TethraClientDlg::OnStateChanged(win::LONG state, win::LONG error) {
  // Reports of other states are passed over together with their error code.
  if (state != kFinishedState)
    return;
  if (error != 0) {
    // Code 5 shows the connection text and 10 the version text; every other nonzero code shows the
    // disconnected text.
    Fail(error == kAccessDenied     ? kConnectFailed
         : error == kVersionRefused ? kWrongVersion
                                    : kDisconnected);
    return;
  }
  // The installer's part is over, so its events end before the wait for the server begins.
  Unadvise();
  status_text_ = FormatString(kWaitingForServer, address_.c_str());
  UpdateData(false);
  OptionsAccessor& options = GrellOptionsManager::GetInstance();
  FindMachines(options.GetInteger("UDP Port"), options.GetInteger("NetworkVersion"),
               kBroadcastDelayMs);
}

void TethraClientDlg::Fail(win::UINT id) {
  QuorMessageBox(id, win::MB_OK);
  PostMessage(win::WM_COMMAND, win::IDCANCEL);
}

void TethraClientDlg::CleanUp() {
  if (cleaned_up_)
    return;
  // Set before the calls below, so that the second caller does nothing: after a cancel the
  // destructor calls this again.
  cleaned_up_ = true;
  Unadvise();
  Stop();
  if (installer_.IsValid())
    installer_.Cancel();
}

void TethraClientDlg::OnCancel() {
  CleanUp();
  QuorDialog::OnCancel();
}

win::LRESULT TethraClientDlg::WindowProc(win::UINT message,
                                         win::WPARAM wparam,
                                         win::LPARAM lparam) {
  // A report posted before the dialog was cancelled finds it cleaned up: it changes nothing, so
  // that no box follows the user's Cancel, no search starts after Stop and the dialog does not
  // turn connected.
  if (message == kStateChangedMessage) {
    if (!cleaned_up_)
      OnStateChanged(static_cast<win::LONG>(wparam), static_cast<win::LONG>(lparam));
    return 0;
  }
  if (message == kSourceUpMessage) {
    if (!cleaned_up_) {
      CancelSearch();
      // OnCancel leaves this flag alone, so it still holds when DoModal has returned and the
      // caller reads it.
      connected_ = true;
      PostMessage(win::WM_COMMAND, win::IDCANCEL);
    }
    return 0;
  }
  return QuorDialog::WindowProc(message, wparam, lparam);
}
