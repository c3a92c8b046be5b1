// A sample machine with the status server registered, and an event sink that records what it
// receives.
#ifndef SERVERS_STATUS_TESTS_STATUS_TEST_SUPPORT_H_
#define SERVERS_STATUS_TESTS_STATUS_TEST_SUPPORT_H_

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/com/com_object.h"
#include "platform/com/connection_point.h"
#include "platform/com/runtime.h"
#include "platform/com/variant.h"
#include "servers/testing/server_machine_test.h"
#include "shared/process/talvora_status_interface.h"

namespace status_testing {

struct RecordedEvent {
  win::DISPID id;
  std::vector<win::LONG> numbers;  // in the event's argument order
  std::vector<std::u16string> texts;
  std::thread::id thread;
};

class EventSink : public win::ComObjectRoot, public _ITalvoraStatusEvents {
 public:
  static const win::InterfaceEntry* InterfaceMap() {
    static const win::InterfaceEntry map[] = {
        win::InterfaceEntryOf<EventSink, win::IUnknown, _ITalvoraStatusEvents>(),
        win::InterfaceEntryOf<EventSink, win::IDispatch, _ITalvoraStatusEvents>(),
        win::InterfaceEntryOf<EventSink, _ITalvoraStatusEvents>(),
        {}};
    return map;
  }

  win::HRESULT GetTypeInfoCount(win::UINT* count) override {
    *count = 0;
    return win::S_OK;
  }
  win::HRESULT GetTypeInfo(win::UINT, win::LCID, win::ITypeInfo**) override {
    return win::E_NOTIMPL;
  }
  win::HRESULT GetIDsOfNames(win::REFIID,
                             win::LPOLESTR*,
                             win::UINT,
                             win::LCID,
                             win::DISPID*) override {
    return win::E_NOTIMPL;
  }
  win::HRESULT Invoke(win::DISPID id,
                      win::REFIID,
                      win::LCID,
                      win::WORD,
                      win::DISPPARAMS* params,
                      win::VARIANT*,
                      win::EXCEPINFO*,
                      win::UINT*) override {
    RecordedEvent event{id, {}, {}, std::this_thread::get_id()};
    for (win::UINT i = params->cArgs; i-- > 0;) {
      const win::VARIANT& argument = params->rgvarg[i];
      if (argument.vt == win::VT_BSTR)
        event.texts.emplace_back(win::BstrView(argument.bstrVal));
      else
        event.numbers.push_back(argument.lVal);
    }
    {
      std::lock_guard<std::mutex> guard(mutex_);
      events_.push_back(event);
    }
    if (on_event)
      on_event(event);
    return win::S_OK;
  }

  std::vector<RecordedEvent> Events() {
    std::lock_guard<std::mutex> guard(mutex_);
    return events_;
  }
  std::vector<win::DISPID> Ids() {
    std::vector<win::DISPID> ids;
    for (const RecordedEvent& event : Events())
      ids.push_back(event.id);
    return ids;
  }
  void Clear() {
    std::lock_guard<std::mutex> guard(mutex_);
    events_.clear();
  }

  // Called on the delivering thread after the event was recorded.
  std::function<void(const RecordedEvent&)> on_event;

 private:
  std::mutex mutex_;
  std::vector<RecordedEvent> events_;
};

// A sink advised on a status object for the life of the holder.
class AdvisedSink {
 public:
  explicit AdvisedSink(ITalvoraStatus* status) {
    win::ComObject<EventSink>* sink = nullptr;
    EXPECT_EQ(win::ComObject<EventSink>::CreateInstance(&sink), win::S_OK);
    sink_ = sink;
    win::ComPtr<win::IConnectionPointContainer> container;
    EXPECT_EQ(status->QueryInterface(win::IID_IConnectionPointContainer,
                                     container.ReleaseAndGetVoidAddressOf()),
              win::S_OK);
    EXPECT_EQ(container->FindConnectionPoint(_ITalvoraStatusEvents::kIid,
                                             point_.ReleaseAndGetAddressOf()),
              win::S_OK);
    EXPECT_EQ(point_->Advise(static_cast<_ITalvoraStatusEvents*>(sink_.Get()), &cookie_),
              win::S_OK);
  }
  ~AdvisedSink() { Unadvise(); }

  void Unadvise() {
    if (cookie_) {
      EXPECT_EQ(point_->Unadvise(cookie_), win::S_OK);
    }
    cookie_ = 0;
  }
  EventSink* operator->() const { return static_cast<EventSink*>(sink_.Get()); }

 private:
  win::ComPtr<win::ComObject<EventSink>> sink_;
  win::ComPtr<win::IConnectionPoint> point_;
  win::DWORD cookie_ = 0;
};

// A new sample machine for each test, with the status server registered.
class StatusServerTest : public server_testing::ServerMachineTest {
 protected:
  StatusServerTest() : ServerMachineTest("status_server_", "TalvoraStatusImpl.dll") {}

  static win::ComPtr<ITalvoraStatus> NewStatus() {
    win::ComPtr<ITalvoraStatus> status;
    EXPECT_EQ(win::CoCreateInstance(CLSID_TalvoraStatus, nullptr, win::CLSCTX_INPROC_SERVER,
                                    ITalvoraStatus::kIid, status.ReleaseAndGetVoidAddressOf()),
              win::S_OK);
    return status;
  }
};

}  // namespace status_testing

#endif  // SERVERS_STATUS_TESTS_STATUS_TEST_SUPPORT_H_
