// The object the connecting side asks for to learn that the waiting side is ready to receive:
// a 32-bit 1 when ready, else -1. Once it has been written or read ready, its notification
// command (when it has one) is notified.
#ifndef DEPLOY_REMOTESETUP_PROTOCOL_SERVER_READY_H_
#define DEPLOY_REMOTESETUP_PROTOCOL_SERVER_READY_H_

#include "engine/network/network_command.h"

namespace mfc {
class CArchive;
}  // namespace mfc

class ServerReady {
 public:
  ServerReady() = default;
  ServerReady(bool ready, const NetworkCommand& notification)
      : ready_(ready), notification_(notification) {}

  void Serialize(mfc::CArchive& archive);

  bool IsReady() const { return ready_; }
  void SetReady(bool ready) { ready_ = ready; }

 private:
  bool ready_ = false;
  NetworkCommand notification_;
};

#endif  // DEPLOY_REMOTESETUP_PROTOCOL_SERVER_READY_H_
