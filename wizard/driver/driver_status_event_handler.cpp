#include "wizard/driver/driver_status_event_handler.h"

#include <cstdint>
#include <mutex>
#include <utility>

#include "platform/com/event_sink.h"
#include "shared/process/talvora_status_interface.h"
#include "wizard/driver/event_arguments.h"

struct DriverStatusEventHandler::Link {
  // One advise on a status object: what Unadvise needs.
  struct Advised {
    win::ComPtr<win::IUnknown> source;
    win::DWORD cookie = 0;
  };

  // Under the mutex: the advise, when there is one, taken out for Unadvise.
  Advised TakeLocked() {
    Advised taken;
    if (!advised)
      return taken;
    advised = false;
    taken.source = std::move(source);
    taken.cookie = std::exchange(cookie, 0);
    return taken;
  }
  // Under the mutex: ends the advise, when there is one, and goes back to a local status and a
  // handler that does nothing; what to unadvise.
  Advised EndLocked() {
    if (!advised)
      return Advised();
    Advised ended = TakeLocked();
    status = StatusPtr(new Status(0, 0));
    handler = GenericStatusHandlerPtr(new GenericStatusHandler);
    return ended;
  }
  static void Unadvise(const Advised& ended) {
    if (ended.source)
      win::UnadviseSink(ended.source.Get(), _ITalvoraStatusEvents::kIid, ended.cookie);
  }

  // An event of the advise numbered `of`; one still under way from an earlier advise reaches
  // nobody. The end lets go of the status before the handler hears of it, so that whatever the
  // handler sets going (the next run, advised on this sink) is not undone afterwards.
  void OnEvent(std::uint64_t of, win::LONG id, win::DISPPARAMS* params) {
    GenericStatusHandlerPtr current;
    Advised ended;
    {
      std::lock_guard lock(mutex);
      if (!advised || of != generation)
        return;
      current = handler;
      if (id == kFinishChangeEvent)
        ended = EndLocked();
    }
    switch (id) {
      case kCancelChangeEvent:
        current->OnCancelChange(FlagArgument(params));
        break;
      case kFinishChangeEvent:
        Unadvise(ended);
        current->OnFinishChange(FlagArgument(params));
        break;
      case kStatusResetEvent:
        current->OnStatusReset();
        break;
      default:
        break;
    }
  }

  mutable std::mutex mutex;
  GenericStatusHandlerPtr handler{new GenericStatusHandler};
  StatusPtr status{new Status(0, 0)};
  bool advised = false;
  // Counts the advises; an event carries the number of the advise it came through.
  std::uint64_t generation = 0;
  win::ComPtr<win::IUnknown> source;
  win::DWORD cookie = 0;
};

DriverStatusEventHandler::DriverStatusEventHandler() : link_(std::make_shared<Link>()) {}

DriverStatusEventHandler::~DriverStatusEventHandler() {
  Detach();
}

void DriverStatusEventHandler::SetStatus(const StatusPtr& status) {
  std::lock_guard lock(link_->mutex);
  link_->status = status;
}

StatusPtr DriverStatusEventHandler::GetStatus() const {
  std::lock_guard lock(link_->mutex);
  return link_->status;
}

void DriverStatusEventHandler::SetHandler(const GenericStatusHandlerPtr& handler) {
  std::lock_guard lock(link_->mutex);
  link_->handler = handler;
}

GenericStatusHandlerPtr DriverStatusEventHandler::GetHandler() const {
  std::lock_guard lock(link_->mutex);
  return link_->handler;
}

bool DriverStatusEventHandler::IsAdvised() const {
  std::lock_guard lock(link_->mutex);
  return link_->advised;
}

bool DriverStatusEventHandler::Advise() {
  // The status is asked outside the lock: it fires its events holding its own.
  const StatusPtr status = GetStatus();
  win::ComPtr<win::IUnknown> object;
  if (!status || !status->GetCOMUnknown(object.ReleaseAndGetAddressOf()))
    return IsAdvised();
  // An earlier advise ends here; its events still under way reach nobody.
  std::uint64_t generation;
  Link::Advised earlier;
  {
    std::lock_guard lock(link_->mutex);
    generation = ++link_->generation;
    earlier = link_->TakeLocked();
  }
  Link::Unadvise(earlier);
  const win::ComPtr<win::EventSink> sink =
      win::EventSink::Create(_ITalvoraStatusEvents::kIid,
                             [link = link_, generation](win::DISPID id, win::DISPPARAMS* params) {
                               link->OnEvent(generation, id, params);
                             });
  win::DWORD cookie = 0;
  const bool advised = win::SUCCEEDED(
      win::AdviseSink(object.Get(), sink.Get(), _ITalvoraStatusEvents::kIid, &cookie));
  std::lock_guard lock(link_->mutex);
  link_->advised = advised;
  if (advised) {
    link_->source = object;
    link_->cookie = cookie;
  }
  return advised;
}

void DriverStatusEventHandler::Detach() {
  Link::Advised ended;
  {
    std::lock_guard lock(link_->mutex);
    ended = link_->EndLocked();
  }
  Link::Unadvise(ended);
}
