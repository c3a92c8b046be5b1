/*
 * Holds the settings the network layer shares in atomics, so threads can read them without a lock,
 * and provides the socket start-up and message dispatch that waiting threads use.
 */
#include "engine/network/network_globals.h"

#include "engine/network/network_settings.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "platform/net/async_socket.h"
#include "platform/win/message.h"
#include "platform/win/win_thread.h"

namespace {

std::atomic<std::uint16_t> stored_version{0};
std::atomic<std::int32_t> cached_version{0};
std::atomic<ExecutorRoleSource> role_source{nullptr};

}  // namespace

void SetNetworkVersion(std::int32_t value) {
  // Only the low 16 bits are kept: 65541 is stored as 5.
  stored_version.store(static_cast<std::uint16_t>(value));
  cached_version.store(0);
}

std::int32_t GetNetworkVersion() {
  std::int32_t version = cached_version.load();
  // Zero marks the cache as empty. With 5 stored and a base of 12294, the version is 12299.
  if (version == 0) {
    version = stored_version.load() + GetNetworkSettings().GetNetworkVersionBase();
    cached_version.store(version);
  }
  return version;
}

void ResetNetworkVersionCache() {
  cached_version.store(0);
}

bool InitializeSockets() {
  static std::mutex mutex;
  static win::WSADATA data;
  // The data block is static and shared by all callers, so only one thread may fill it at a time.
  std::lock_guard lock(mutex);
  std::memset(&data, 0, sizeof data);
  return mfc::AfxSocketInit(&data);
}

void DispatchOneMessage() {
  if (mfc::CWinThread* thread = mfc::AfxGetThread()) {
    thread->PumpMessage();
    return;
  }
  win::MSG msg;
  // GetMessage returns 0 for WM_QUIT and -1 on an error; neither is dispatched.
  if (win::GetMessage(&msg, nullptr, 0, 0) > 0) {
    win::TranslateMessage(&msg);
    win::DispatchMessage(&msg);
  }
}

void DispatchWaitingMessages() {
  win::MSG msg;
  // The message is only peeked at, so DispatchOneMessage can fetch it and WM_QUIT stays in the
  // queue.
  while (win::PeekMessage(&msg, nullptr, 0, 0, win::PM_NOREMOVE) && msg.message != win::WM_QUIT)
    DispatchOneMessage();
}

void SetExecutorRoleSource(ExecutorRoleSource source) {
  role_source.store(source);
}

ExecutorRole GetExecutorRole() {
  // Loaded once, so the test and the call use the same pointer.
  ExecutorRoleSource source = role_source.load();
  return source ? source() : ExecutorRole::kNone;
}
