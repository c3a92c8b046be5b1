/*
 * Carries a COM event to registered commands in three stages: the handler's sink filters by
 * dispatch id, the connection advises and unadvises that sink, and the notifier compares the
 * reported state with the stored one. A mutex guards the state and the listener list, but not
 * handler_ and connection_, which Attach and Detach change without it.
 */
#include "wizard/driver/kyv_connection_notifier.h"

#include <algorithm>

#include "engine/module/kyv_engine_interfaces.h"
#include "platform/com/event_sink.h"
#include "wizard/driver/event_arguments.h"
#include "wizard/driver/kyv_engine_wrapper.h"

KYVEngineEventHandler::KYVEngineEventHandler(IKYVEngineEvents* listener)
    : sink_(win::EventSink::Create(DIID__IKYVEngineEvents,
                                   [this](win::DISPID id, win::DISPPARAMS* params) {
                                     // Events need a KYVEngineEventConnection to advise the sink
                                     // first, and by then listener_, initialized after sink_, is
                                     // set.
                                     if (id == kConnectedDispid && listener_)
                                       listener_->OnConnected(FlagArgument(params));
                                   })),
      listener_(listener) {}

KYVEngineEventHandler::~KYVEngineEventHandler() = default;

win::IUnknown* KYVEngineEventHandler::GetSink() const {
  return sink_.Get();
}

KYVEngineEventConnection::KYVEngineEventConnection(KYVEngineEventHandler* sink,
                                                   win::IUnknown* source)
    : sink_(sink), source_(source) {
  if (sink_ && source_)
    advised_ = win::SUCCEEDED(
        win::AdviseSink(source_.Get(), sink_->GetSink(), DIID__IKYVEngineEvents, &sink_->cookie));
}

KYVEngineEventConnection::~KYVEngineEventConnection() {
  if (advised_) {
    win::UnadviseSink(source_.Get(), DIID__IKYVEngineEvents, sink_->cookie);
    sink_->cookie = 0;
  }
}

KYVConnectionNotifier::KYVConnectionNotifier() = default;

KYVConnectionNotifier::~KYVConnectionNotifier() {
  Detach();
}

void KYVConnectionNotifier::Attach(const KYVEngineWrapper& engine, bool connected) {
  Detach();
  {
    // The starting state is stored before the sink is advised: after Attach with true, a first
    // event of true changes nothing and one of false notifies.
    std::lock_guard<std::mutex> guard(mutex_);
    connected_ = connected;
  }
  handler_ = std::make_unique<KYVEngineEventHandler>(this);
  connection_ =
      std::make_unique<KYVEngineEventConnection>(handler_.get(), engine.GetUnknown().Get());
}

void KYVConnectionNotifier::Detach() {
  // The connection goes first, because its destructor reads the cookie kept in the handler.
  connection_.reset();
  handler_.reset();
}

void KYVConnectionNotifier::OnConnected(bool connected) {
  std::vector<NetworkCommand> listeners;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    if (connected == connected_)
      return;
    connected_ = connected;
    // The copy is notified after the lock is released, so a listener can call AddListener,
    // RemoveListener or IsConnected without deadlocking on the mutex. A listener removed in
    // between may still get this notification.
    listeners = listeners_;
  }
  for (NetworkCommand& listener : listeners)
    listener.Notify(static_cast<win::LONG_PTR>(0));
}

bool KYVConnectionNotifier::IsConnected() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return connected_;
}

void KYVConnectionNotifier::AddListener(const NetworkCommand& command) {
  std::lock_guard<std::mutex> guard(mutex_);
  listeners_.push_back(command);
}

void KYVConnectionNotifier::RemoveListener(const NetworkCommand& command) {
  std::lock_guard<std::mutex> guard(mutex_);
  std::erase_if(listeners_, [&](const NetworkCommand& listener) {
    return listener.GetSerialNumber() == command.GetSerialNumber();
  });
}
