#include "platform/com/connection_point.h"

#include <utility>

#include "platform/com/com_object.h"

namespace win {
namespace {

void CopyOut(const std::pair<DWORD, ComPtr<IUnknown>>& item, CONNECTDATA* out) {
  out->dwCookie = item.first;
  item.second.CopyTo(&out->pUnk);
}

void CopyOut(const ComPtr<IConnectionPoint>& item, IConnectionPoint** out) {
  item.CopyTo(out);
}

// A snapshot of the connections (or connection points) when the enumerator was made.
template <class Interface, class Item, class Element>
class SnapshotEnumerator : public ComObjectRoot, public Interface {
 public:
  static const InterfaceEntry* InterfaceMap() {
    static const InterfaceEntry map[] = {
        InterfaceEntryOf<SnapshotEnumerator, IUnknown, Interface>(),
        InterfaceEntryOf<SnapshotEnumerator, Interface>(),
        {}};
    return map;
  }
  static constexpr bool kLocksModule = false;

  std::vector<Item> items;
  std::size_t position = 0;

  HRESULT Next(ULONG count, Element* elements, ULONG* fetched) override {
    if (!elements || (count > 1 && !fetched))
      return E_POINTER;
    ULONG done = 0;
    for (; done < count && position < items.size(); ++done, ++position)
      CopyOut(items[position], &elements[done]);
    if (fetched)
      *fetched = done;
    return done == count ? S_OK : S_FALSE;
  }
  HRESULT Skip(ULONG count) override {
    std::size_t left = items.size() - position;
    position += std::min<std::size_t>(count, left);
    return count <= left ? S_OK : S_FALSE;
  }
  HRESULT Reset() override {
    position = 0;
    return S_OK;
  }
  HRESULT Clone(Interface** clone) override {
    if (!clone)
      return E_POINTER;
    ComObject<SnapshotEnumerator>* copy;
    HRESULT hr = ComObject<SnapshotEnumerator>::CreateInstance(&copy);
    if (FAILED(hr))
      return hr;
    copy->items = items;
    copy->position = position;
    copy->AddRef();
    *clone = copy;
    return S_OK;
  }
};

using ConnectionEnumerator =
    SnapshotEnumerator<IEnumConnections, std::pair<DWORD, ComPtr<IUnknown>>, CONNECTDATA>;
using PointEnumerator =
    SnapshotEnumerator<IEnumConnectionPoints, ComPtr<IConnectionPoint>, IConnectionPoint*>;

}  // namespace

ConnectionPoint::ConnectionPoint(IConnectionPointContainer* container, REFIID sink_iid, ULONG limit)
    : container_(container), sink_iid_(sink_iid), limit_(limit) {}

ConnectionPoint::~ConnectionPoint() = default;

HRESULT ConnectionPoint::QueryInterface(REFIID iid, void** object) {
  if (!object)
    return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IConnectionPoint) {
    AddRef();
    *object = static_cast<IConnectionPoint*>(this);
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG ConnectionPoint::AddRef() {
  return container_->AddRef();
}

ULONG ConnectionPoint::Release() {
  return container_->Release();
}

HRESULT ConnectionPoint::GetConnectionInterface(IID* iid) {
  if (!iid)
    return E_POINTER;
  *iid = sink_iid_;
  return S_OK;
}

HRESULT ConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** container) {
  if (!container)
    return E_POINTER;
  container_->AddRef();
  *container = container_;
  return S_OK;
}

HRESULT ConnectionPoint::Advise(IUnknown* sink, DWORD* cookie) {
  if (!cookie)
    return E_POINTER;
  *cookie = 0;
  if (!sink)
    return E_POINTER;
  void* events = nullptr;
  if (FAILED(sink->QueryInterface(sink_iid_, &events)) || !events)
    return CONNECT_E_CANNOTCONNECT;
  ComPtr<IUnknown> held;
  held.Attach(static_cast<IUnknown*>(events));
  std::lock_guard guard(lock_);
  Slot* free_slot = nullptr;
  ULONG used = 0;
  for (Slot& slot : slots_) {
    if (slot.sink)
      ++used;
    else if (!free_slot)
      free_slot = &slot;
  }
  if (limit_ != kNoLimit && used >= limit_)
    return CONNECT_E_ADVISELIMIT;
  if (!free_slot) {
    slots_.push_back({});
    free_slot = &slots_.back();
  }
  free_slot->cookie = next_cookie_++;
  free_slot->sink = std::move(held);
  *cookie = free_slot->cookie;
  return S_OK;
}

HRESULT ConnectionPoint::Unadvise(DWORD cookie) {
  ComPtr<IUnknown> released;
  {
    std::lock_guard guard(lock_);
    for (Slot& slot : slots_) {
      if (slot.sink && slot.cookie == cookie) {
        released = std::move(slot.sink);
        slot.sink = nullptr;
        break;
      }
    }
  }
  // The sink is released outside the lock: its destruction may call back into this point.
  return released ? S_OK : CONNECT_E_NOCONNECTION;
}

HRESULT ConnectionPoint::EnumConnections(IEnumConnections** connections) {
  if (!connections)
    return E_POINTER;
  *connections = nullptr;
  ComObject<ConnectionEnumerator>* enumerator;
  HRESULT hr = ComObject<ConnectionEnumerator>::CreateInstance(&enumerator);
  if (FAILED(hr))
    return hr;
  {
    std::lock_guard guard(lock_);
    for (const Slot& slot : slots_) {
      if (slot.sink)
        enumerator->items.emplace_back(slot.cookie, slot.sink);
    }
  }
  enumerator->AddRef();
  *connections = enumerator;
  return S_OK;
}

std::size_t ConnectionPoint::SlotCount() {
  std::lock_guard guard(lock_);
  return slots_.size();
}

ComPtr<IUnknown> ConnectionPoint::SinkAt(std::size_t index) {
  std::lock_guard guard(lock_);
  return index < slots_.size() ? slots_[index].sink : nullptr;
}

void ConnectionPoint::FireInvoke(DISPID id, VARIANT* args, UINT count) {
  ForEachSink<IDispatch>([&](IDispatch* sink) {
    DISPPARAMS params{args, nullptr, count, 0};
    sink->Invoke(id, GUID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr, nullptr,
                 nullptr);
  });
}

HRESULT ConnectionPointContainerImpl::EnumConnectionPoints(IEnumConnectionPoints** points) {
  if (!points)
    return E_POINTER;
  *points = nullptr;
  ComObject<PointEnumerator>* enumerator;
  HRESULT hr = ComObject<PointEnumerator>::CreateInstance(&enumerator);
  if (FAILED(hr))
    return hr;
  for (ConnectionPoint* point : points_)
    enumerator->items.emplace_back(point);
  enumerator->AddRef();
  *points = enumerator;
  return S_OK;
}

HRESULT ConnectionPointContainerImpl::FindConnectionPoint(REFIID iid, IConnectionPoint** point) {
  if (!point)
    return E_POINTER;
  *point = nullptr;
  for (ConnectionPoint* candidate : points_) {
    if (candidate->SinkIid() == iid) {
      candidate->AddRef();
      *point = candidate;
      return S_OK;
    }
  }
  return CONNECT_E_NOCONNECTION;
}

}  // namespace win
