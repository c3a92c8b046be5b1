/*
 * Replaces the detection of settings trees in tests with a replay of prepared events. The
 * constructor installs a factory that, for each detection, counts the run, notes the folder and
 * returns a process; its Execute sets the tree kind, raises the events in the order of the Add
 * calls and then finishes the status. The factory and the processes point back to the
 * ScriptedDetection, so it must outlive every process made from it.
 */
#include "engine/settings/testing/scripted_detection.h"

#include <memory>

#include "engine/executor/executor_script_state.h"
#include "engine/executor/executor_thread.h"
#include "shared/process/exec_status_process.h"

namespace settings_testing {
namespace {

// Worker process that runs one kind's events as the current script state's detection.
class ScriptedDetectionProcess : public ExecStatusProcess {
 public:
  ScriptedDetectionProcess(ExecutorThread& executor,
                           std::int32_t kind,
                           std::function<void()> run,
                           const StatusPtr& status)
      : ExecStatusProcess(4, status), executor_(executor), kind_(kind), run_(std::move(run)) {}

  bool Initialize() override { return ExecStatusProcess::Initialize(); }
  bool Execute() override {
    ExecStatusProcess::Execute();
    ExecutorScriptState& state = executor_.GetScriptState();
    state.SetTreeKind(kind_);
    run_();
    state.SetTreeKind(ExecutorScriptState::kNoTreeKind);
    state.SetCurrentScript(std::string());
    // As a detection of the scripts does, the end of the run ends the status: whoever serves
    // the detection to another machine waits for that.
    GetStatus()->SetFinished(true);
    succeeded_ = true;
    return true;
  }
  void Finish() override { ExecStatusProcess::Finish(); }

 private:
  ExecutorThread& executor_;
  std::int32_t kind_;
  std::function<void()> run_;
};

}  // namespace

ScriptedDetection::ScriptedDetection() {
  SettingsTreeManager::SetDetectionFactory(
      [this](ExecutorThread& executor, std::int32_t kind, const std::string& folder,
             const StatusPtr& status) -> std::unique_ptr<ExecStatusProcess> {
        ++runs_[kind];
        folders_[kind] = folder;
        return std::make_unique<ScriptedDetectionProcess>(
            executor, kind,
            [this, &executor, kind] {
              // The list is read when the process runs, so events added after its creation are
              // raised too. No lock guards it: do not call Add for this kind during a run.
              for (const Scripted& scripted : events_[kind]) {
                executor.GetScriptState().SetCurrentScript(scripted.script_path);
                scripted.event(executor);
              }
            },
            status);
      });
}

ScriptedDetection::~ScriptedDetection() {
  // Leaves no factory rather than restoring an earlier one, so the lifetimes of two such objects
  // must not overlap.
  SettingsTreeManager::SetDetectionFactory(nullptr);
}

void ScriptedDetection::Add(std::int32_t kind, const std::string& script_path, Event event) {
  events_[kind].push_back({script_path, std::move(event)});
}

}  // namespace settings_testing
