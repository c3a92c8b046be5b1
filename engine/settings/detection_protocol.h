// Block type 11 between two engines: the asking engine has the serving engine detect one of its
// settings trees and watches the detection's progress until it ends.
#ifndef ENGINE_SETTINGS_DETECTION_PROTOCOL_H_
#define ENGINE_SETTINGS_DETECTION_PROTOCOL_H_

#include <cstdint>
#include <memory>
#include <string>

#include "engine/network/status_protocol.h"

class ExecStatusProcess;
class ExecutorThread;

class DetectionProtocol : public StatusProtocol {
 public:
  // With no status a new one (range 0 to 100) is watched.
  explicit DetectionProtocol(const StatusPtr& watched = StatusPtr());
  // Finishes a detection still running.
  ~DetectionProtocol() override;

  // Serving side: the executor whose trees are detected (not owned).
  void SetExecutor(ExecutorThread* executor) { executor_ = executor; }

  // Asking side: has the other machine detect its tree of `tree_kind`.
  bool RequestDetection(const NetworkCommand* completion, std::uint8_t tree_kind);

  std::int32_t GetBlockType() const override;
  // Serving side: starts the detection of the requested tree unless it is already detected,
  // then streams its progress until it ends.
  void WaitUntilFinished(StatusCommandBlock& request) override;

 protected:
  const char* GetClassName() const override { return "DetectionProtocol"; }

 private:
  // Starts the detection of the tree of `kind` from the scripts of `folder`; false when it
  // cannot run.
  bool StartDetection(std::int32_t kind, const std::string& folder);
  void StopDetection();

  ExecutorThread* executor_ = nullptr;
  std::unique_ptr<ExecStatusProcess> detection_;
};

#endif  // ENGINE_SETTINGS_DETECTION_PROTOCOL_H_
