/*
 * Records the operations started and leaves their outcome to the test. Operations are numbered in
 * starting order and stay in the list, and one mutex guards the lists because starts may come from
 * other threads.
 */
#include "engine/network/testing/fake_network.h"

#include "engine/network/network_manager.h"
#include "platform/win/sync.h"

win::HANDLE FakeNetwork::Start(win::HANDLE caller) {
  std::lock_guard lock(mutex_);
  operations_.push_back({std::make_unique<OwnedEvent>(), caller});
  started_.notify_all();
  // The event sits behind a pointer, so handles given out stay valid when the vector grows.
  return operations_.back().handle->Get();
}

void FakeNetwork::CancelOperation(win::HANDLE handle) {
  std::lock_guard lock(mutex_);
  cancelled_.push_back(handle);
}

// GetHandle has released the lock before the manager is called.
void FakeNetwork::Store(NetworkManager& manager, int operation, const MachinePtr& machine) {
  manager.AddResult(GetHandle(operation), machine);
}

void FakeNetwork::StoreConnection(NetworkManager& manager,
                                  int operation,
                                  const MachinePtr& machine) {
  manager.AddConnectionResult(GetHandle(operation), machine);
}

void FakeNetwork::Signal(int operation) {
  std::lock_guard lock(mutex_);
  win::SetEvent(operations_.at(operation).caller);
}

// Operation 2 exists once WaitForStarts(3) returns; using a number not yet started makes at()
// throw.
void FakeNetwork::WaitForStarts(int count) {
  std::unique_lock lock(mutex_);
  started_.wait(lock, [&] { return static_cast<int>(operations_.size()) >= count; });
}

int FakeNetwork::GetStartCount() {
  std::lock_guard lock(mutex_);
  return static_cast<int>(operations_.size());
}

std::vector<win::HANDLE> FakeNetwork::GetCancelled() {
  std::lock_guard lock(mutex_);
  return cancelled_;
}

win::HANDLE FakeNetwork::GetHandle(int operation) {
  std::lock_guard lock(mutex_);
  return operations_.at(operation).handle->Get();
}

win::HANDLE FakeNetwork::GetCallerOf(int operation) {
  std::lock_guard lock(mutex_);
  return operations_.at(operation).caller;
}
