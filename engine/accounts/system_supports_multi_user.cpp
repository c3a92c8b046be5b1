#include "engine/accounts/system_supports_multi_user.h"

#include <mutex>

#include "engine/accounts/account_profile_protocol.h"
#include "engine/executor/executor_thread.h"
#include "platform/com/com_ptr.h"
#include "platform/com/runtime.h"
#include "servers/accountprofile/account_profile_interfaces.h"

namespace {

// A flag answer counts only from a call that succeeded with S_OK.
template <class Interface>
bool Reports(Interface* object, win::HRESULT (Interface::*query)(win::LONG*)) {
  win::LONG flag = 0;
  return (object->*query)(&flag) == win::S_OK && flag != 0;
}

// The other machine's answer for the last connection asked.
struct PeerAnswer {
  std::mutex lock;
  const void* key = nullptr;
  bool asked = false;
  bool answer = false;
};

PeerAnswer& GetPeerAnswer() {
  static PeerAnswer answer;
  return answer;
}

}  // namespace

bool SystemSupportsMultiUser(bool stricter) {
  win::ComPtr<IAccountProfile> profile;
  if (win::CoCreateInstance(CLSID_AccountProfile, nullptr, win::CLSCTX_INPROC_SERVER,
                            IAccountProfile::kIid,
                            profile.ReleaseAndGetVoidAddressOf()) != win::S_OK ||
      !profile)
    return false;
  if (!Reports(profile.Get(), &IAccountProfile::IsMultiUserSystem))
    return false;
  if (!stricter || Reports(profile.Get(), &IAccountProfile::IsAdministratorAccount))
    return true;
  win::ComPtr<IAccountProfile2> second;
  return profile->QueryInterface(IAccountProfile2::kIid, second.ReleaseAndGetVoidAddressOf()) ==
             win::S_OK &&
         second && Reports(second.Get(), &IAccountProfile2::IsSystemAccount);
}

bool SystemSupportsMultiUser(bool connected, const void* connection_key, bool stricter) {
  if (!SystemSupportsMultiUser(stricter))
    return false;
  if (!connected)
    return true;
  PeerAnswer& peer = GetPeerAnswer();
  {
    std::lock_guard guard(peer.lock);
    if (peer.asked && peer.key == connection_key)
      return peer.answer;
  }
  // Not held while waiting: the wait lets this thread's messages run, which may ask again.
  const bool answer =
      AccountProfileProtocol(StatusPtr(new Status(0, 100))).FetchSupportsMultiUser();
  std::lock_guard guard(peer.lock);
  peer.key = connection_key;
  peer.asked = true;
  peer.answer = answer;
  return answer;
}

bool SystemSupportsMultiUser(const ExecutorThread& executor, bool stricter) {
  // Only a destination asks its source: a source answering the question must not ask back.
  const bool connected =
      executor.GetFlag(ExecutorThread::kDestinationSide) && executor.IsConnected();
  return SystemSupportsMultiUser(connected, executor.GetConnection(), stricter);
}
