// An executor whose connection to the other engine a test switches on and off, and whose side
// and storage it chooses.
#ifndef ENGINE_TESTING_PEER_EXECUTOR_H_
#define ENGINE_TESTING_PEER_EXECUTOR_H_

#include <memory>
#include <utility>

#include "engine/executor/executor_thread.h"
#include "engine/storage/storage.h"

class PeerExecutor : public ExecutorThread {
 public:
  PeerExecutor(bool destination, bool connected, std::unique_ptr<Storage> storage)
      : ExecutorThread(NextNumber()), connected_(connected) {
    SetFlag(destination ? kDestinationSide : kSourceSide, true);
    SetStorage(std::move(storage));
  }

  bool IsConnected() const override { return connected_; }

 private:
  bool connected_;
};

#endif  // ENGINE_TESTING_PEER_EXECUTOR_H_
