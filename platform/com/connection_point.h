// Connection points: a container object hands out one connection point per outgoing (event)
// interface; clients Advise a sink and get a cookie back, and Unadvise it with that cookie.
#ifndef PLATFORM_COM_CONNECTION_POINT_H_
#define PLATFORM_COM_CONNECTION_POINT_H_

#include <cstddef>
#include <mutex>
#include <vector>

#include "platform/com/com_ptr.h"
#include "platform/com/dispatch.h"

namespace win {

struct IConnectionPointContainer;

struct CONNECTDATA {
  IUnknown* pUnk;
  DWORD dwCookie;
};

struct IEnumConnections : IUnknown {
  static constexpr IID kIid = MakeGuid("B196B287-BAB4-101A-B69C-00AA00341D07");
  virtual HRESULT Next(ULONG count, CONNECTDATA* connections, ULONG* fetched) = 0;
  virtual HRESULT Skip(ULONG count) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumConnections** clone) = 0;

 protected:
  ~IEnumConnections() = default;
};

struct IConnectionPoint : IUnknown {
  static constexpr IID kIid = MakeGuid("B196B286-BAB4-101A-B69C-00AA00341D07");
  virtual HRESULT GetConnectionInterface(IID* iid) = 0;
  virtual HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) = 0;
  virtual HRESULT Advise(IUnknown* sink, DWORD* cookie) = 0;
  virtual HRESULT Unadvise(DWORD cookie) = 0;
  virtual HRESULT EnumConnections(IEnumConnections** connections) = 0;

 protected:
  ~IConnectionPoint() = default;
};

struct IEnumConnectionPoints : IUnknown {
  static constexpr IID kIid = MakeGuid("B196B285-BAB4-101A-B69C-00AA00341D07");
  virtual HRESULT Next(ULONG count, IConnectionPoint** points, ULONG* fetched) = 0;
  virtual HRESULT Skip(ULONG count) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumConnectionPoints** clone) = 0;

 protected:
  ~IEnumConnectionPoints() = default;
};

struct IConnectionPointContainer : IUnknown {
  static constexpr IID kIid = MakeGuid("B196B284-BAB4-101A-B69C-00AA00341D07");
  virtual HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) = 0;
  virtual HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) = 0;

 protected:
  ~IConnectionPointContainer() = default;
};

inline constexpr const IID& IID_IConnectionPoint = IConnectionPoint::kIid;
inline constexpr const IID& IID_IConnectionPointContainer = IConnectionPointContainer::kIid;
inline constexpr const IID& IID_IEnumConnections = IEnumConnections::kIid;
inline constexpr const IID& IID_IEnumConnectionPoints = IEnumConnectionPoints::kIid;

// One connection point, kept as a member of its container object; it lives as long as the
// container and counts its references on it. Sinks keep their slot until unadvised; a slot
// emptied by Unadvise is reused by a later Advise.
class ConnectionPoint final : public IConnectionPoint {
 public:
  static constexpr ULONG kNoLimit = 0;

  // `sink_iid` is the event interface a sink must answer; `limit` the most sinks at once.
  ConnectionPoint(IConnectionPointContainer* container, REFIID sink_iid, ULONG limit = kNoLimit);
  ~ConnectionPoint();
  ConnectionPoint(const ConnectionPoint&) = delete;
  ConnectionPoint& operator=(const ConnectionPoint&) = delete;

  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetConnectionInterface(IID* iid) override;
  HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) override;
  // CONNECT_E_CANNOTCONNECT when the sink lacks the event interface, CONNECT_E_ADVISELIMIT when
  // the limit is reached.
  HRESULT Advise(IUnknown* sink, DWORD* cookie) override;
  // CONNECT_E_NOCONNECTION for a cookie that is not advised.
  HRESULT Unadvise(DWORD cookie) override;
  HRESULT EnumConnections(IEnumConnections** connections) override;

  const IID& SinkIid() const { return sink_iid_; }

  // Calls `call` with each sink (as the event interface, a new reference held during the call),
  // by slot from the first to the number of slots when firing began; a slot emptied meanwhile is
  // skipped. The lock is not held during the call.
  template <class Sink, class Call>
  void ForEachSink(Call call) {
    std::size_t count = SlotCount();
    for (std::size_t i = 0; i < count; ++i) {
      ComPtr<IUnknown> sink = SinkAt(i);
      if (sink)
        call(static_cast<Sink*>(sink.Get()));
    }
  }

  // Invokes a method of an event dispinterface on every sink; `args` in DISPPARAMS order (last
  // argument first).
  void FireInvoke(DISPID id, VARIANT* args, UINT count);

 private:
  struct Slot {
    DWORD cookie;
    ComPtr<IUnknown> sink;
  };

  std::size_t SlotCount();
  ComPtr<IUnknown> SinkAt(std::size_t index);

  IConnectionPointContainer* container_;
  IID sink_iid_;
  ULONG limit_;
  std::mutex lock_;
  std::vector<Slot> slots_;
  DWORD next_cookie_ = 1;
};

// IConnectionPointContainer over the connection points a class registers in its constructor.
class ConnectionPointContainerImpl : public IConnectionPointContainer {
 public:
  HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) override;
  // CONNECT_E_NOCONNECTION when no point has that event interface.
  HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) override;

 protected:
  ~ConnectionPointContainerImpl() = default;
  void AddConnectionPoint(ConnectionPoint* point) { points_.push_back(point); }

 private:
  std::vector<ConnectionPoint*> points_;
};

}  // namespace win

#endif  // PLATFORM_COM_CONNECTION_POINT_H_
