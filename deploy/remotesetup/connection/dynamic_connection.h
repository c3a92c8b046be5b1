// The base of the remote installer's two operations, each run once on a worker thread of its
// own: it keeps the state callback, the port and the network version, and making one sets both
// ports and the version process-wide. The shared status is the cancellation channel.
#ifndef DEPLOY_REMOTESETUP_CONNECTION_DYNAMIC_CONNECTION_H_
#define DEPLOY_REMOTESETUP_CONNECTION_DYNAMIC_CONNECTION_H_

#include <cstdint>

#include "shared/process/exec_status_process.h"

class InformationCallback;

class DynamicConnection : public ExecStatusProcess {
 public:
  DynamicConnection(InformationCallback* callback,
                    const StatusPtr& status,
                    std::uint16_t port,
                    std::int32_t network_version);
  ~DynamicConnection() override;

  // Resets the status for this run.
  bool Initialize() override;
  void Finish() override;
  // Marks the status cancelled.
  virtual void Cancel();

  std::uint16_t GetPort() const { return port_; }
  std::int32_t GetNetworkVersion() const { return network_version_; }

 protected:
  void ReportState(win::LONG state, win::LONG error);
  InformationCallback* GetCallback() const { return callback_; }

 private:
  InformationCallback* callback_;
  std::uint16_t port_;
  std::int32_t network_version_;
};

#endif  // DEPLOY_REMOTESETUP_CONNECTION_DYNAMIC_CONNECTION_H_
