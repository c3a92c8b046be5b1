/*
 * Holds what the connecting and the waiting operation share: the network settings, applied on
 * construction, the status, and the path by which states reach the callback.
 */
#include "deploy/remotesetup/connection/dynamic_connection.h"

#include "deploy/remotesetup/connection/information_callback.h"
#include "deploy/remotesetup/protocol/remote_setup_network.h"

DynamicConnection::DynamicConnection(InformationCallback* callback,
                                     const StatusPtr& status,
                                     std::uint16_t port,
                                     std::int32_t network_version)
    : ExecStatusProcess(2, status),
      callback_(callback),
      port_(port),
      network_version_(network_version) {
  ConfigureRemoteSetupNetwork(port, network_version);
}

DynamicConnection::~DynamicConnection() = default;

bool DynamicConnection::Initialize() {
  // The status is shared with the owner and may still be marked finished or cancelled by the
  // previous operation, so it is reset before the thread starts.
  GetStatus()->Reset();
  initialized_ = ExecStatusProcess::Initialize();
  return initialized_;
}

void DynamicConnection::Finish() {
  initialized_ = false;
  ExecStatusProcess::Finish();
}

void DynamicConnection::Cancel() {
  GetStatus()->SetCancelled(true);
}

void DynamicConnection::ReportState(win::LONG state, win::LONG error) {
  // Without a callback the state is dropped.
  if (callback_)
    callback_->StateUpdate(state, error);
}
