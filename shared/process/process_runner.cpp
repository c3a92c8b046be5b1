#include "shared/process/process_runner.h"

bool QueEntry::Run() {
  if (!process_)
    return false;
  const bool result = process_->Execute();
  process_->Finish();
  process_.reset();
  return result;
}

TalvoraProcessRunner::TalvoraProcessRunner() {
  controller_.Start();
}

TalvoraProcessRunner::~TalvoraProcessRunner() {
  controller_.Stop();
}

bool TalvoraProcessRunner::RunProcess(TalvoraProcess* process) {
  return QueEntry(process).Run();
}

bool TalvoraProcessRunner::Enqueue(TalvoraProcess* process) {
  if (!process)
    return false;
  auto entry = std::make_unique<QueEntry>(process);
  if (controller_.Enqueue(entry))
    return true;
  entry->Release();
  return false;
}

bool TalvoraProcessRunner::EnqueueAndSignal(TalvoraProcess* process) {
  if (!Enqueue(process))
    return false;
  controller_.WaitUntilIdle();
  return true;
}
