// The engine's "Connected" event on the wizard's side: a sink advised on the engine object hands
// it to a listener, and the notifier, the standard listener, keeps the last known state and
// notifies its registered commands when the state changes. The property sheet and the source
// progress page derive from it.
#ifndef WIZARD_DRIVER_KYV_CONNECTION_NOTIFIER_H_
#define WIZARD_DRIVER_KYV_CONNECTION_NOTIFIER_H_

#include <memory>
#include <mutex>
#include <vector>

#include "engine/network/network_command.h"
#include "platform/com/com_ptr.h"

class KYVEngineWrapper;
namespace win {
class EventSink;
}

class IKYVEngineEvents {
 public:
  virtual ~IKYVEngineEvents() = default;
  virtual void OnConnected(bool connected) = 0;
};

// The sink of the engine's events: "Connected" (any value but 0 counts as connected) goes to the
// listener, which outlives it.
class KYVEngineEventHandler {
 public:
  explicit KYVEngineEventHandler(IKYVEngineEvents* listener);
  KYVEngineEventHandler(const KYVEngineEventHandler&) = delete;
  KYVEngineEventHandler& operator=(const KYVEngineEventHandler&) = delete;
  ~KYVEngineEventHandler();

  win::IUnknown* GetSink() const;
  win::DWORD cookie = 0;

 private:
  win::ComPtr<win::EventSink> sink_;
  IKYVEngineEvents* listener_;
};

// The sink advised on the engine object's event connection point for its lifetime.
class KYVEngineEventConnection {
 public:
  KYVEngineEventConnection(KYVEngineEventHandler* sink, win::IUnknown* source);
  KYVEngineEventConnection(const KYVEngineEventConnection&) = delete;
  KYVEngineEventConnection& operator=(const KYVEngineEventConnection&) = delete;
  ~KYVEngineEventConnection();

  bool IsAdvised() const { return advised_; }

 private:
  KYVEngineEventHandler* sink_;
  win::ComPtr<win::IUnknown> source_;
  bool advised_ = false;
};

class KYVConnectionNotifier : public IKYVEngineEvents {
 public:
  KYVConnectionNotifier();
  KYVConnectionNotifier(const KYVConnectionNotifier&) = delete;
  KYVConnectionNotifier& operator=(const KYVConnectionNotifier&) = delete;
  ~KYVConnectionNotifier() override;

  // Replaces an earlier connection: listens to the engine's events from the state `connected`.
  void Attach(const KYVEngineWrapper& engine, bool connected);
  // Harmless when nothing is attached.
  void Detach();
  bool IsAttached() const { return connection_ && connection_->IsAdvised(); }

  // Keeps the state; when it changed, notifies every listener with 0.
  void OnConnected(bool connected) override;
  bool IsConnected() const;

  void AddListener(const NetworkCommand& command);
  // Removes the listeners with the command's serial number.
  void RemoveListener(const NetworkCommand& command);

 private:
  mutable std::mutex mutex_;
  std::vector<NetworkCommand> listeners_;
  bool connected_ = false;
  std::unique_ptr<KYVEngineEventHandler> handler_;
  std::unique_ptr<KYVEngineEventConnection> connection_;
};

#endif  // WIZARD_DRIVER_KYV_CONNECTION_NOTIFIER_H_
