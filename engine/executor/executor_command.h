// The base of every command that carries out one script event on an executor: enabling and
// counting, the step status, the two log operations and the header each command writes when the
// undo recorder keeps it. The counting state (default status, counter, counting flag and the
// counted-only default) belongs to the thread that runs the script, so a counting pass on one
// thread never disables the commands of another.
#ifndef ENGINE_EXECUTOR_EXECUTOR_COMMAND_H_
#define ENGINE_EXECUTOR_EXECUTOR_COMMAND_H_

#include <cstdint>
#include <string>

#include "platform/mfc/object.h"
#include "shared/process/process_interfaces.h"
#include "shared/process/status.h"

class ExecutorThread;
class Storage;

class ExecutorCommand : public ICommand, public mfc::CObject {
  DECLARE_SERIAL(ExecutorCommand)

 public:
  static constexpr std::int64_t kUnsetPosition = -1;

  explicit ExecutorCommand(bool enabled = true);
  ExecutorCommand(ExecutorThread* executor, bool enabled);
  // Copies share the status; the undo storage stays with its command.
  ExecutorCommand(const ExecutorCommand& other);
  ExecutorCommand& operator=(const ExecutorCommand& other);
  // Counts the command's progress step (see CountStep).
  ~ExecutorCommand() override;

  bool Execute() override;
  void Undo() override;
  // True when a counting pass only counts the command instead of running it.
  virtual bool IsCountedOnly() const;
  // The message to the debug log at level 0.
  virtual void LogMessage();
  // A step status with an error: the message to the event log and the status cancelled. Then the
  // message to the debug log, at level 1 on success and 0 on failure.
  virtual void ReportResult(bool succeeded);
  // The undo record header: both links, the start position, the message and the enabled flag.
  void Serialize(mfc::CArchive& archive) override;

  // Points one link of the stored header at `other` (the second link when `second`). Nothing on
  // a loading archive; with no `other` the header is stored again at the current position.
  bool LinkUndoRecord(mfc::CArchive& archive, const ExecutorCommand* other, bool second);

  // False when disabled, or counted only while this thread counts.
  bool IsEnabled() const;
  void SetEnabled(bool enabled) { enabled_ = enabled; }

  // The step status: a child of this thread's default status, made on first request.
  StatusPtr GetStatus();
  // A status from outside: the command's end then counts no step.
  void SetStatus(const StatusPtr& status);

  const std::string& GetMessage() const { return message_; }
  void SetMessage(const std::string& message) { message_ = message; }
  ExecutorThread* GetExecutor() const { return executor_; }
  void SetExecutor(ExecutorThread* executor) { executor_ = executor; }
  Storage* GetUndoStorage() const { return undo_storage_; }
  void SetUndoStorage(Storage* storage) { undo_storage_ = storage; }

  std::int64_t GetStartPosition() const { return start_position_; }
  void SetStartPosition(std::int64_t position) { start_position_ = position; }
  std::int64_t GetFirstLinkPosition() const { return first_link_position_; }
  std::int64_t GetSecondLinkPosition() const { return second_link_position_; }
  std::int64_t GetHeaderPosition() const { return header_position_; }

  // The calling thread's counting state.
  static StatusPtr GetDefaultStatus();
  // A null status puts a new one with the range 0 to 100 in its place.
  static void SetDefaultStatus(const StatusPtr& status);
  static bool GetCountedOnlyDefault();
  static void SetCountedOnlyDefault(bool counted_only);
  static bool IsCounting();
  static std::int32_t GetCommandCounter();

 private:
  friend class CommandCountingScope;
  friend class RecordScanScope;

  void CountStep();

  std::int64_t start_position_ = kUnsetPosition;
  std::int64_t first_link_position_ = kUnsetPosition;
  std::int64_t second_link_position_ = kUnsetPosition;
  std::int64_t header_position_ = kUnsetPosition;
  Storage* undo_storage_ = nullptr;
  bool enabled_;
  std::string message_;
  StatusPtr status_;
  bool status_given_ = false;
  ExecutorThread* executor_ = nullptr;
};

// A command whose event hands a text back to the script; it runs in counting passes too.
class ExecutorReturnStringCommand : public ExecutorCommand {
  DECLARE_SERIAL(ExecutorReturnStringCommand)

 public:
  explicit ExecutorReturnStringCommand(bool enabled = true) : ExecutorCommand(enabled) {}
  ExecutorReturnStringCommand(ExecutorThread* executor, bool enabled)
      : ExecutorCommand(executor, enabled) {}

  bool IsCountedOnly() const override;

  const std::string& GetResult() const { return result_; }
  void SetResult(const std::string& result) { result_ = result; }

 private:
  std::string result_;
};

// Brackets one script run on this thread: executing commands, or only counting them. A counting
// pass silences the thread's executor logs and, at its end, sets the given status's range to the
// number of steps counted.
class CommandCountingScope {
 public:
  CommandCountingScope(const StatusPtr& status, bool execute, Storage* storage);
  ~CommandCountingScope();
  CommandCountingScope(const CommandCountingScope&) = delete;
  CommandCountingScope& operator=(const CommandCountingScope&) = delete;

 private:
  StatusPtr previous_status_;
  Storage* storage_;
  bool execute_;
};

// Reads undo records without undoing or counting them: this thread counts, with every command
// enabled, and its counter, counted-only default and logs are as before at the scope's end.
class RecordScanScope {
 public:
  RecordScanScope();
  ~RecordScanScope();
  RecordScanScope(const RecordScanScope&) = delete;
  RecordScanScope& operator=(const RecordScanScope&) = delete;

 private:
  std::int32_t counter_;
  bool counting_;
  bool counted_only_default_;
};

#endif  // ENGINE_EXECUTOR_EXECUTOR_COMMAND_H_
