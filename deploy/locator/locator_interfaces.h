// The machine locator's COM contract: its type library, three classes and their dual interfaces,
// and the event interface a finder fires.
#ifndef DEPLOY_LOCATOR_LOCATOR_INTERFACES_H_
#define DEPLOY_LOCATOR_LOCATOR_INTERFACES_H_

#include <span>

#include "platform/com/dispatch_impl.h"

// ClassScript writes this same identifier as text under each class's TypeLib key; change both
// together.
inline constexpr win::GUID LIBID_KYVMACHINELOCATORLib =
    win::MakeGuid("53E19680-C718-499D-81BF-97DEF88825C5");
inline constexpr win::CLSID CLSID_FindKYVMachines =
    win::MakeGuid("2A9C3BFB-2B43-48F7-A7F9-58029DD13F35");
inline constexpr win::CLSID CLSID_KYVMachine =
    win::MakeGuid("751D4E39-9D05-4E79-BDEE-56871C90DDE9");
inline constexpr win::CLSID CLSID_KYVOSInfo = win::MakeGuid("4A2B7F34-B327-4B61-A51D-E695FFF507CB");

// Win32 error numbers some members return in the place of their result.
inline constexpr win::HRESULT kLocatorNotSupported = 0x41;
// Not negative, so SUCCEEDED accepts it as it would S_OK. A caller has to compare the value or
// look at the out pointer, as PrintMachine does with the machine it asks for.
inline constexpr win::HRESULT kLocatorBadArguments = 0xA0;
inline constexpr win::HRESULT kLocatorAccessDenied = 5;

// Version numbers as read and write properties, passed as signed LONG although the structure
// behind them holds DWORDs.
struct IKYVOSInfo : win::IDispatch {
  static constexpr win::IID kIid = win::MakeGuid("D9B32740-9C8A-45A7-B8A0-AE0F6A3AA642");

  // The order of the virtual methods fixes their places in the vtable that compiled clients call
  // through, so a new method in the middle would shift those after it.
  virtual win::HRESULT get_MajorVersion(win::LONG* value) = 0;
  virtual win::HRESULT put_MajorVersion(win::LONG value) = 0;
  virtual win::HRESULT get_MinorVersion(win::LONG* value) = 0;
  virtual win::HRESULT put_MinorVersion(win::LONG value) = 0;
  virtual win::HRESULT get_BuildNumber(win::LONG* value) = 0;
  virtual win::HRESULT put_BuildNumber(win::LONG value) = 0;
  virtual win::HRESULT get_PlatformId(win::LONG* value) = 0;
  virtual win::HRESULT put_PlatformId(win::LONG value) = 0;

  // The table that ties dispatch ids and names to methods, for callers that go through IDispatch.
  static std::span<const win::DispatchMember<IKYVOSInfo>> DispatchMembers() {
    using S = IKYVOSInfo;
    // Get and put of a property share one id and name; Invoke tells them apart by its flags. The
    // array is static so that the returned span stays valid.
    static const win::DispatchMember<S> members[] = {
        win::PropertyGet<&S::get_MajorVersion>(1, "MajorVersion"),
        win::PropertyPut<&S::put_MajorVersion>(1, "MajorVersion"),
        win::PropertyGet<&S::get_MinorVersion>(2, "MinorVersion"),
        win::PropertyPut<&S::put_MinorVersion>(2, "MinorVersion"),
        win::PropertyGet<&S::get_BuildNumber>(3, "BuildNumber"),
        win::PropertyPut<&S::put_BuildNumber>(3, "BuildNumber"),
        win::PropertyGet<&S::get_PlatformId>(4, "PlatformId"),
        win::PropertyPut<&S::put_PlatformId>(4, "PlatformId"),
    };
    return members;
  }

 protected:
  // Protected and not virtual: nobody can delete an object through the interface, whose lifetime
  // is left to Release.
  ~IKYVOSInfo() = default;
};

struct IKYVMachine : win::IDispatch {
  static constexpr win::IID kIid = win::MakeGuid("A521808D-19B6-4B8B-B9D4-BE556DA8E7D8");

  // User comes before company here, while MachineRecord's constructor takes them the other way
  // round.
  virtual win::HRESULT Initialize(win::BSTR machine_name,
                                  win::BSTR user_name,
                                  win::BSTR company_name,
                                  win::BSTR address,
                                  IKYVOSInfo* os_info) = 0;
  // The out pointer must point to a null pointer, or KYVMachine answers kLocatorBadArguments; the
  // text getters below have the same rule.
  virtual win::HRESULT GetOSInfo(IKYVOSInfo** os_info) = 0;
  virtual win::HRESULT GetMachineName(win::BSTR* machine_name) = 0;
  virtual win::HRESULT GetAddress(win::BSTR* address) = 0;
  virtual win::HRESULT GetCompany(win::BSTR* company_name) = 0;
  virtual win::HRESULT GetUserName(win::BSTR* user_name) = 0;

  static std::span<const win::DispatchMember<IKYVMachine>> DispatchMembers() {
    using S = IKYVMachine;
    // These ids are part of the contract with late-bound callers, so existing ones must keep their
    // numbers.
    static const win::DispatchMember<S> members[] = {
        win::Method<&S::Initialize>(1, "Initialize"),
        win::Method<&S::GetOSInfo>(2, "GetOSInfo"),
        win::Method<&S::GetMachineName>(3, "GetMachineName"),
        win::Method<&S::GetAddress>(4, "GetAddress"),
        win::Method<&S::GetCompany>(5, "GetCompany"),
        win::Method<&S::GetUserName>(6, "GetUserName"),
    };
    return members;
  }

 protected:
  ~IKYVMachine() = default;
};

struct IFindKYVMachines : win::IDispatch {
  static constexpr win::IID kIid = win::MakeGuid("9428E8D2-DF75-4F82-BBD9-11F3113A952E");

  virtual win::HRESULT Cancel() = 0;
  // The delay is the time between broadcasts in milliseconds.
  virtual win::HRESULT FindMachines(int broadcast_delay_time) = 0;
  virtual win::HRESULT CanFindMachines(win::LONG* can_find) = 0;
  virtual win::HRESULT get_NetworkVersion(win::LONG* value) = 0;
  // RunLocatorPeer puts the version and the port before it starts an operation.
  virtual win::HRESULT put_NetworkVersion(win::LONG value) = 0;
  virtual win::HRESULT get_Port(win::LONG* value) = 0;
  virtual win::HRESULT put_Port(win::LONG value) = 0;
  // Starts waiting and returns; what is found arrives through the event interface. RunLocatorPeer
  // reports "started" after this call and then does its own waiting.
  virtual win::HRESULT WaitForMachines() = 0;
  virtual win::HRESULT GetMachineCount(int* count) = 0;
  // Takes the index that an event carried as its argument.
  virtual win::HRESULT GetMachine(int index, IKYVMachine** machine) = 0;
  virtual win::HRESULT WaitForInstaller() = 0;

  static std::span<const win::DispatchMember<IFindKYVMachines>> DispatchMembers() {
    using S = IFindKYVMachines;
    // Ids run from 1 to 9 over eleven entries, as NetworkVersion and Port each use one id twice.
    static const win::DispatchMember<S> members[] = {
        win::Method<&S::Cancel>(1, "Cancel"),
        win::Method<&S::FindMachines>(2, "FindMachines"),
        win::Method<&S::CanFindMachines>(3, "CanFindMachines"),
        win::PropertyGet<&S::get_NetworkVersion>(4, "NetworkVersion"),
        win::PropertyPut<&S::put_NetworkVersion>(4, "NetworkVersion"),
        win::PropertyGet<&S::get_Port>(5, "Port"),
        win::PropertyPut<&S::put_Port>(5, "Port"),
        win::Method<&S::WaitForMachines>(6, "WaitForMachines"),
        win::Method<&S::GetMachineCount>(7, "GetMachineCount"),
        win::Method<&S::GetMachine>(8, "GetMachine"),
        win::Method<&S::WaitForInstaller>(9, "WaitForInstaller"),
    };
    return members;
  }

 protected:
  ~IFindKYVMachines() = default;
};

// The outgoing dispatch interface: sinks answer IDispatch::Invoke with these ids, one VT_I4
// argument, the machine's index.
struct _IFindKYVMachinesEvents : win::IDispatch {
  // Names the connection point: the sink is created, advised and unadvised with this identifier.
  static constexpr win::IID kIid = win::MakeGuid("F7EA9FD9-198F-4ADB-AC20-3CEEDA448752");

 protected:
  ~_IFindKYVMachinesEvents() = default;
};

// The dispatch ids a sink receives; RunLocatorPeer prints the second as "install" and otherwise
// "found".
enum FindKYVMachinesEventId : win::DISPID {
  kFoundKYVMachineEvent = 1,
  kInstallNeededEvent = 2,
};

#endif  // DEPLOY_LOCATOR_LOCATOR_INTERFACES_H_
