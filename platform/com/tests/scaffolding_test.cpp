#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/com/class_factory.h"
#include "platform/com/com_object.h"
#include "platform/com/connection_point.h"
#include "platform/com/error_info.h"
#include "platform/com/event_sink.h"
#include "platform/com/tests/test_interfaces.h"

namespace win::testing {
namespace {

class Counter : public ComObjectRoot,
                public DispatchImpl<ICounter>,
                public ConnectionPointContainerImpl {
 public:
  static const InterfaceEntry* InterfaceMap() {
    static const InterfaceEntry map[] = {InterfaceEntryOf<Counter, IDispatch, ICounter>(),
                                         InterfaceEntryOf<Counter, ICounter>(),
                                         InterfaceEntryOf<Counter, IConnectionPointContainer>(),
                                         {}};
    return map;
  }

  Counter() { AddConnectionPoint(&events_); }

  HRESULT get_Value(LONG* value) override {
    if (!value)
      return E_POINTER;
    *value = value_;
    return S_OK;
  }
  HRESULT put_Value(LONG value) override {
    if (value < 0)
      return ReportComError(E_INVALIDARG, u"negative", u"Counter");
    value_ = value;
    return S_OK;
  }
  HRESULT Add(LONG amount, BSTR note, LONG* total) override {
    value_ += amount;
    notes_ += BstrView(note);
    *total = value_;
    VARIANT argument;
    VariantInit(&argument);
    argument.vt = VT_I4;
    argument.lVal = value_;
    events_.FireInvoke(1, &argument, 1);
    return S_OK;
  }
  HRESULT get_Name(BSTR* name) override {
    *name = WideToBstr(u"counter:" + notes_);
    return S_OK;
  }

 private:
  LONG value_ = 0;
  std::u16string notes_;
  ConnectionPoint events_{this, ICounterEvents::kIid};
};

// An outer object that aggregates a Counter and adds nothing of its own but IPersist-like identity.
class Outer : public ComObjectRoot, public IUnknown {
 public:
  static const InterfaceEntry* InterfaceMap() {
    static const InterfaceEntry map[] = {InterfaceEntryOf<Outer, IUnknown>(),
                                         AggregateEntryOf<Outer, ICounter, &Outer::inner_>(),
                                         {}};
    return map;
  }
  HRESULT FinalConstruct() {
    return CreateComObject<Counter>(GetControllingUnknown(), IID_IUnknown,
                                    inner_.ReleaseAndGetVoidAddressOf());
  }
  ComPtr<IUnknown> inner_;
};

// Records the totals it is told; optionally unadvises another sink on its first call.
class Sink : public ComObjectRoot, public ICounterEvents {
 public:
  static const InterfaceEntry* InterfaceMap() {
    static const InterfaceEntry map[] = {InterfaceEntryOf<Sink, IUnknown, ICounterEvents>(),
                                         InterfaceEntryOf<Sink, IDispatch, ICounterEvents>(),
                                         InterfaceEntryOf<Sink, ICounterEvents>(),
                                         {}};
    return map;
  }
  HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*)
      override {
    totals.push_back(id * 1000 + params->rgvarg[0].lVal);
    if (point && victim) {
      point->Unadvise(victim);
      victim = 0;
    }
    return S_OK;
  }
  std::vector<LONG> totals;
  IConnectionPoint* point = nullptr;
  DWORD victim = 0;
};

TEST(ScaffoldingTest, QueryInterfaceFollowsTheMapAndIdentityHolds) {
  ComPtr<ICounter> counter;
  ASSERT_EQ((CreateComObject<Counter, ICounter>(counter.ReleaseAndGetAddressOf())), S_OK);
  ComPtr<IUnknown> a, b;
  ASSERT_EQ(counter.As(&a), S_OK);
  ComPtr<IConnectionPointContainer> container;
  ASSERT_EQ(counter.As(&container), S_OK);
  ASSERT_EQ(container.As(&b), S_OK);
  EXPECT_EQ(a, b);  // One identity whatever interface is asked.
  ComPtr<IDispatch> dispatch;
  ASSERT_EQ(counter.As(&dispatch), S_OK);
  EXPECT_EQ(static_cast<void*>(dispatch.Get()), static_cast<void*>(counter.Get()));
  ComPtr<IClassFactory> none;
  EXPECT_EQ(counter.As(&none), E_NOINTERFACE);
  EXPECT_FALSE(none);
}

TEST(ScaffoldingTest, ModuleIsLockedWhileObjectsLive) {
  LONG before = ModuleLockCount();
  {
    ComPtr<ICounter> counter;
    ASSERT_EQ((CreateComObject<Counter, ICounter>(counter.ReleaseAndGetAddressOf())), S_OK);
    EXPECT_EQ(ModuleLockCount(), before + 1);
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(CreateClassFactory<Counter>(IID_IClassFactory, factory.ReleaseAndGetVoidAddressOf()),
              S_OK);
    factory->LockServer(TRUE);
    EXPECT_EQ(ModuleLockCount(), before + 3);
    factory->LockServer(FALSE);
  }
  EXPECT_EQ(ModuleLockCount(), before);
}

TEST(ScaffoldingTest, AggregatedObjectDelegatesToItsOuter) {
  ComPtr<IUnknown> outer;
  ASSERT_EQ((CreateComObject<Outer, IUnknown>(outer.ReleaseAndGetAddressOf())), S_OK);
  ComPtr<ICounter> counter;
  ASSERT_EQ(outer.As(&counter), S_OK);  // Answered by the inner object.
  ComPtr<IUnknown> identity;
  ASSERT_EQ(counter.As(&identity), S_OK);
  EXPECT_EQ(identity, outer);  // The inner object's interfaces give the outer identity.
  ComPtr<IConnectionPointContainer> hidden;
  EXPECT_EQ(counter.As(&hidden), E_NOINTERFACE);  // Only what the outer map exposes.

  ComPtr<IUnknown> inner;
  EXPECT_EQ(
      CreateComObject<Counter>(outer.Get(), ICounter::kIid, inner.ReleaseAndGetVoidAddressOf()),
      CLASS_E_NOAGGREGATION);
}

TEST(ScaffoldingTest, DualInterfaceCalledThroughVtableAndInvoke) {
  ComPtr<ICounter> counter;
  ASSERT_EQ((CreateComObject<Counter, ICounter>(counter.ReleaseAndGetAddressOf())), S_OK);
  ASSERT_EQ(counter->put_Value(5), S_OK);

  ComPtr<IDispatch> dispatch;
  ASSERT_EQ(counter.As(&dispatch), S_OK);
  OLECHAR add_name[] = u"aDD";
  LPOLESTR names[] = {add_name};
  DISPID add_id = 0;
  ASSERT_EQ(dispatch->GetIDsOfNames(GUID_NULL, names, 1, 0, &add_id), S_OK);
  EXPECT_EQ(add_id, 2);

  // Add(3, "x"): arguments in reverse order; the amount comes as text and is converted.
  VARIANT args[2];
  VariantInit(&args[0]);
  VariantInit(&args[1]);
  args[0].vt = VT_BSTR;
  args[0].bstrVal = SysAllocString(u"x");
  args[1].vt = VT_BSTR;
  args[1].bstrVal = SysAllocString(u"3");
  DISPPARAMS params{args, nullptr, 2, 0};
  ScopedVariant result;
  ASSERT_EQ(dispatch->Invoke(add_id, GUID_NULL, 0, DISPATCH_METHOD, &params, result.Get(), nullptr,
                             nullptr),
            S_OK);
  EXPECT_EQ(result->vt, VT_I4);
  EXPECT_EQ(result->lVal, 8);
  VariantClear(&args[0]);
  VariantClear(&args[1]);

  LONG value = 0;
  ASSERT_EQ(counter->get_Value(&value), S_OK);
  EXPECT_EQ(value, 8);

  DISPPARAMS none{nullptr, nullptr, 0, 0};
  ASSERT_EQ(dispatch->Invoke(3, GUID_NULL, 0, DISPATCH_PROPERTYGET, &none, result.Receive(),
                             nullptr, nullptr),
            S_OK);
  EXPECT_EQ(BstrView(result->bstrVal), u"counter:x");

  // Put through Invoke needs the named argument.
  VARIANT put_value;
  VariantInit(&put_value);
  put_value.vt = VT_I2;
  put_value.iVal = 42;
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS put{&put_value, &named, 1, 1};
  ASSERT_EQ(
      dispatch->Invoke(1, GUID_NULL, 0, DISPATCH_PROPERTYPUT, &put, nullptr, nullptr, nullptr),
      S_OK);
  ASSERT_EQ(counter->get_Value(&value), S_OK);
  EXPECT_EQ(value, 42);
}

TEST(ScaffoldingTest, InvokeReportsErrors) {
  ComPtr<ICounter> counter;
  ASSERT_EQ((CreateComObject<Counter, ICounter>(counter.ReleaseAndGetAddressOf())), S_OK);
  ComPtr<IDispatch> dispatch;
  ASSERT_EQ(counter.As(&dispatch), S_OK);
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  EXPECT_EQ(dispatch->Invoke(9, GUID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr),
            DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(dispatch->Invoke(2, GUID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr),
            DISP_E_BADPARAMCOUNT);

  VARIANT bad[2];
  VariantInit(&bad[0]);
  VariantInit(&bad[1]);
  bad[1].vt = VT_NULL;
  DISPPARAMS params{bad, nullptr, 2, 0};
  UINT argument_error = 99;
  EXPECT_EQ(dispatch->Invoke(2, GUID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr,
                             &argument_error),
            DISP_E_TYPEMISMATCH);
  EXPECT_EQ(argument_error, 1u);

  VARIANT negative;
  VariantInit(&negative);
  negative.vt = VT_I4;
  negative.lVal = -1;
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS put{&negative, &named, 1, 1};
  EXCEPINFO exception{};
  EXPECT_EQ(
      dispatch->Invoke(1, GUID_NULL, 0, DISPATCH_PROPERTYPUT, &put, nullptr, &exception, nullptr),
      DISP_E_EXCEPTION);
  EXPECT_EQ(exception.scode, E_INVALIDARG);
  EXPECT_EQ(BstrView(exception.bstrDescription), u"negative");
  EXPECT_EQ(BstrView(exception.bstrSource), u"Counter");
  SysFreeString(exception.bstrDescription);
  SysFreeString(exception.bstrSource);
}

TEST(ScaffoldingTest, ConnectionPointWithTwoSinksOneUnadvisedDuringFire) {
  ComPtr<ICounter> counter;
  ASSERT_EQ((CreateComObject<Counter, ICounter>(counter.ReleaseAndGetAddressOf())), S_OK);
  ComPtr<IConnectionPointContainer> container;
  ASSERT_EQ(counter.As(&container), S_OK);
  ComPtr<IConnectionPoint> point;
  ASSERT_EQ(container->FindConnectionPoint(ICounterEvents::kIid, point.ReleaseAndGetAddressOf()),
            S_OK);
  EXPECT_EQ(container->FindConnectionPoint(ICounter::kIid, point.ReleaseAndGetAddressOf()),
            CONNECT_E_NOCONNECTION);
  ASSERT_EQ(container->FindConnectionPoint(ICounterEvents::kIid, point.ReleaseAndGetAddressOf()),
            S_OK);

  ComObject<Sink>* first;
  ComObject<Sink>* second;
  ASSERT_EQ(ComObject<Sink>::CreateInstance(&first), S_OK);
  ComPtr<IUnknown> first_ref(static_cast<ICounterEvents*>(first));
  ASSERT_EQ(ComObject<Sink>::CreateInstance(&second), S_OK);
  ComPtr<IUnknown> second_ref(static_cast<ICounterEvents*>(second));

  DWORD first_cookie = 0, second_cookie = 0;
  ASSERT_EQ(point->Advise(first_ref.Get(), &first_cookie), S_OK);
  ASSERT_EQ(point->Advise(second_ref.Get(), &second_cookie), S_OK);
  EXPECT_NE(first_cookie, second_cookie);

  first->point = point.Get();
  first->victim = second_cookie;  // The first sink unadvises the second while the event fires.
  LONG total = 0;
  ASSERT_EQ(counter->Add(4, nullptr, &total), S_OK);
  EXPECT_EQ(first->totals, (std::vector<LONG>{1004}));
  EXPECT_TRUE(second->totals.empty());
  EXPECT_EQ(point->Unadvise(second_cookie), CONNECT_E_NOCONNECTION);

  ASSERT_EQ(counter->Add(1, nullptr, &total), S_OK);
  EXPECT_EQ(first->totals, (std::vector<LONG>{1004, 1005}));

  ComPtr<IEnumConnections> connections;
  ASSERT_EQ(point->EnumConnections(connections.ReleaseAndGetAddressOf()), S_OK);
  CONNECTDATA data[2];
  ULONG fetched = 0;
  EXPECT_EQ(connections->Next(2, data, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 1u);
  EXPECT_EQ(data[0].dwCookie, first_cookie);
  data[0].pUnk->Release();
  ASSERT_EQ(point->Unadvise(first_cookie), S_OK);

  ComPtr<IUnknown> not_a_sink(static_cast<IUnknown*>(static_cast<ICounter*>(counter.Get())));
  DWORD cookie = 0;
  EXPECT_EQ(point->Advise(not_a_sink.Get(), &cookie), CONNECT_E_CANNOTCONNECT);
}

TEST(ScaffoldingTest, AdviseLimit) {
  struct Holder : ComObjectRoot, ConnectionPointContainerImpl {
    static const InterfaceEntry* InterfaceMap() {
      static const InterfaceEntry map[] = {
          InterfaceEntryOf<Holder, IUnknown, IConnectionPointContainer>(),
          InterfaceEntryOf<Holder, IConnectionPointContainer>(),
          {}};
      return map;
    }
    Holder() { AddConnectionPoint(&point); }
    ConnectionPoint point{this, ICounterEvents::kIid, 1};
  };
  ComPtr<IConnectionPointContainer> container;
  ASSERT_EQ(
      (CreateComObject<Holder, IConnectionPointContainer>(container.ReleaseAndGetAddressOf())),
      S_OK);
  ComPtr<IConnectionPoint> point;
  ASSERT_EQ(container->FindConnectionPoint(ICounterEvents::kIid, point.ReleaseAndGetAddressOf()),
            S_OK);
  ComObject<Sink>* sink;
  ASSERT_EQ(ComObject<Sink>::CreateInstance(&sink), S_OK);
  ComPtr<IUnknown> sink_ref(static_cast<ICounterEvents*>(sink));
  DWORD cookie = 0, second = 0;
  ASSERT_EQ(point->Advise(sink_ref.Get(), &cookie), S_OK);
  EXPECT_EQ(point->Advise(sink_ref.Get(), &second), CONNECT_E_ADVISELIMIT);
  ASSERT_EQ(point->Unadvise(cookie), S_OK);
  EXPECT_EQ(point->Advise(sink_ref.Get(), &second), S_OK);
  point->Unadvise(second);
}

TEST(ScaffoldingTest, EventSinkReceivesEventsUntilUnadvised) {
  ComPtr<ICounter> counter;
  ASSERT_EQ((CreateComObject<Counter, ICounter>(counter.ReleaseAndGetAddressOf())), S_OK);
  std::vector<LONG> totals;
  ComPtr<EventSink> sink = EventSink::Create(ICounterEvents::kIid, [&](DISPID id, DISPPARAMS* p) {
    ASSERT_EQ(p->cArgs, 1u);
    totals.push_back(id * 1000 + p->rgvarg[0].lVal);
  });
  DWORD cookie = 0;
  ASSERT_EQ(AdviseSink(counter.Get(), sink.Get(), ICounterEvents::kIid, &cookie), S_OK);
  LONG total = 0;
  ASSERT_EQ(counter->Add(7, nullptr, &total), S_OK);
  ASSERT_EQ(UnadviseSink(counter.Get(), ICounterEvents::kIid, cookie), S_OK);
  ASSERT_EQ(counter->Add(1, nullptr, &total), S_OK);
  EXPECT_EQ(totals, (std::vector<LONG>{1007}));
  EXPECT_EQ(UnadviseSink(counter.Get(), ICounterEvents::kIid, cookie), CONNECT_E_NOCONNECTION);
  EXPECT_EQ(AdviseSink(counter.Get(), sink.Get(), ICounter::kIid, &cookie), CONNECT_E_NOCONNECTION);
}

}  // namespace
}  // namespace win::testing
