/*
 * Commands share one counting state per thread. While a command lives, IsEnabled answers whether
 * it may run and GetStatus derives its status from the thread's default. When it is destroyed, its
 * step goes to the counter or to that default status. CommandCountingScope and RecordScanScope
 * switch this state for a stretch of code. For undo, Serialize stores a header led by two links,
 * and LinkUndoRecord later overwrites those links in place, so it needs an earlier store to the
 * same file.
 */
#include "engine/executor/executor_command.h"

#include "engine/executor/executor_logs.h"
#include "engine/storage/storage.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/file.h"

namespace {

struct CountingState {
  StatusPtr default_status;
  std::int32_t counter = 0;
  bool counting = false;
  bool counted_only_default = true;
};

CountingState& ThreadCountingState() {
  thread_local CountingState state;
  // The other functions dereference the default status without a check, so a thread's first access
  // has to create it here.
  if (!state.default_status)
    state.default_status = StatusPtr(new Status(0, 100));
  return state;
}

// Must match the archive's own form of a 64-bit integer, because these bytes replace links that
// Serialize stored. The lowest byte goes first: 258 becomes 2, 1 and six zeros, and kUnsetPosition
// becomes eight bytes of 255.
void WritePosition(mfc::CFile& file, std::int64_t position) {
  const auto value = static_cast<std::uint64_t>(position);
  std::uint8_t bytes[8];
  for (int i = 0; i < 8; ++i)
    bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
  file.Write(bytes, sizeof(bytes));
}

}  // namespace

IMPLEMENT_SERIAL(ExecutorCommand, mfc::CObject, 3)
IMPLEMENT_SERIAL(ExecutorReturnStringCommand, ExecutorCommand, 1)

ExecutorCommand::ExecutorCommand(bool enabled) : enabled_(enabled) {}

ExecutorCommand::ExecutorCommand(ExecutorThread* executor, bool enabled)
    : enabled_(enabled), executor_(executor) {}

ExecutorCommand::ExecutorCommand(const ExecutorCommand& other)
    : ICommand(),
      mfc::CObject(),
      start_position_(other.start_position_),
      first_link_position_(other.first_link_position_),
      second_link_position_(other.second_link_position_),
      header_position_(other.header_position_),
      enabled_(other.enabled_),
      message_(other.message_),
      status_(other.status_),
      status_given_(other.status_given_),
      executor_(other.executor_) {}

// The target keeps its own undo storage. Its old status is dropped without counting a step, since
// only destruction counts.
ExecutorCommand& ExecutorCommand::operator=(const ExecutorCommand& other) {
  if (this == &other)
    return *this;
  start_position_ = other.start_position_;
  first_link_position_ = other.first_link_position_;
  second_link_position_ = other.second_link_position_;
  header_position_ = other.header_position_;
  enabled_ = other.enabled_;
  message_ = other.message_;
  status_ = other.status_;
  status_given_ = other.status_given_;
  executor_ = other.executor_;
  return *this;
}

ExecutorCommand::~ExecutorCommand() {
  CountStep();
}

// Tests enabled_ and not IsEnabled, so a command that a counting pass left unrun still adds its
// step to the total.
void ExecutorCommand::CountStep() {
  if (enabled_ && !status_given_) {
    CountingState& state = ThreadCountingState();
    if (state.counting)
      ++state.counter;
    else
      state.default_status->IncrementStatus();
  }
  status_ = StatusPtr();
}

bool ExecutorCommand::Execute() {
  return false;
}

void ExecutorCommand::Undo() {}

bool ExecutorCommand::IsCountedOnly() const {
  return ThreadCountingState().counted_only_default;
}

void ExecutorCommand::LogMessage() {
  ExecutorLogs::WriteDebug(message_, 0);
}

void ExecutorCommand::ReportResult(bool succeeded) {
  StatusPtr status = GetStatus();
  if (status->HasError()) {
    ExecutorLogs::WriteEvent(message_, 0);
    status->SetCancelled(true);
  }
  ExecutorLogs::WriteDebug(message_, succeeded ? 1 : 0);
}

void ExecutorCommand::Serialize(mfc::CArchive& archive) {
  if (archive.IsStoring()) {
    // Buffered data has to reach the file first, or GetPosition would give an offset before the
    // header's real place.
    archive.Flush();
    header_position_ = static_cast<std::int64_t>(archive.GetFile()->GetPosition());
    // The start position is fixed once, while the header position follows each store. A record
    // stored at 100 and again at 400 keeps start 100 with header 400, so links to it still hold
    // 100.
    if (start_position_ == kUnsetPosition)
      start_position_ = header_position_;
    // The links must stay first and in this order, because LinkUndoRecord overwrites the first 16
    // bytes at header_position_.
    archive << first_link_position_ << second_link_position_ << start_position_ << message_
            << static_cast<win::BYTE>(enabled_ ? 1 : 0);
    archive.Flush();
    return;
  }
  win::BYTE enabled = 0;
  archive >> first_link_position_ >> second_link_position_ >> start_position_ >> message_ >>
      enabled;
  enabled_ = enabled != 0;
}

bool ExecutorCommand::LinkUndoRecord(mfc::CArchive& archive,
                                     const ExecutorCommand* other,
                                     bool second) {
  if (archive.IsLoading())
    return false;
  if (!other) {
    Serialize(archive);
    return true;
  }
  // Bytes still buffered would otherwise be written after the seek and land on the old header.
  archive.Flush();
  mfc::CFile& file = *archive.GetFile();
  const auto resume_at = static_cast<win::LONGLONG>(file.GetPosition());
  (second ? second_link_position_ : first_link_position_) = other->start_position_;
  file.Seek(header_position_, mfc::CFile::begin);
  WritePosition(file, first_link_position_);
  WritePosition(file, second_link_position_);
  // Later records continue where the archive stood before the links were rewritten.
  file.Seek(resume_at, mfc::CFile::begin);
  return true;
}

bool ExecutorCommand::IsEnabled() const {
  if (!enabled_)
    return false;
  return !(ThreadCountingState().counting && IsCountedOnly());
}

StatusPtr ExecutorCommand::GetStatus() {
  if (!status_) {
    // A status made here is not a given one, so the command's end still counts its step.
    status_ = ThreadCountingState().default_status->CreateChildStatus(true);
    status_given_ = false;
  }
  return status_;
}

void ExecutorCommand::SetStatus(const StatusPtr& status) {
  status_ = status;
  // A null status clears the mark, and the next GetStatus makes a child again.
  status_given_ = static_cast<bool>(status);
}

StatusPtr ExecutorCommand::GetDefaultStatus() {
  return ThreadCountingState().default_status;
}

void ExecutorCommand::SetDefaultStatus(const StatusPtr& status) {
  ThreadCountingState().default_status = status ? status : StatusPtr(new Status(0, 100));
}

bool ExecutorCommand::GetCountedOnlyDefault() {
  return ThreadCountingState().counted_only_default;
}

void ExecutorCommand::SetCountedOnlyDefault(bool counted_only) {
  ThreadCountingState().counted_only_default = counted_only;
}

bool ExecutorCommand::IsCounting() {
  return ThreadCountingState().counting;
}

std::int32_t ExecutorCommand::GetCommandCounter() {
  return ThreadCountingState().counter;
}

bool ExecutorReturnStringCommand::IsCountedOnly() const {
  return false;
}

CommandCountingScope::CommandCountingScope(const StatusPtr& status, bool execute, Storage* storage)
    : previous_status_(ExecutorCommand::GetDefaultStatus()), storage_(storage), execute_(execute) {
  ExecutorCommand::SetDefaultStatus(status);
  if (storage_)
    storage_->SetStatus(status);
  if (!execute_) {
    ExecutorLogs::SuspendLogs();
    CountingState& state = ThreadCountingState();
    state.counter = 0;
    state.counting = true;
  }
}

CommandCountingScope::~CommandCountingScope() {
  if (!execute_) {
    CountingState& state = ThreadCountingState();
    state.counting = false;
    // The default status is still the one set by the constructor, so this must come before the
    // previous one is restored. Three enabled commands destroyed during the pass, none with a
    // given status, make the range 0 to 3.
    state.default_status->SetRange(0, state.counter);
    ExecutorLogs::ResumeLogs();
  }
  if (storage_)
    storage_->SetStatus(previous_status_);
  ExecutorCommand::SetDefaultStatus(previous_status_);
}

RecordScanScope::RecordScanScope() {
  CountingState& state = ThreadCountingState();
  counter_ = state.counter;
  counting_ = state.counting;
  counted_only_default_ = state.counted_only_default;
  // Steps of commands destroyed in this scope now go to the counter, which the destructor resets,
  // and leave the default status untouched.
  state.counting = true;
  state.counted_only_default = false;
  ExecutorLogs::SuspendLogs();
}

RecordScanScope::~RecordScanScope() {
  CountingState& state = ThreadCountingState();
  state.counter = counter_;
  state.counting = counting_;
  state.counted_only_default = counted_only_default_;
  ExecutorLogs::ResumeLogs();
}
