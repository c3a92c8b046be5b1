// The COM contract of the controls library: its type library, the four control classes, their
// dispatch interfaces (one member list for all four) and the event interface every control
// fires.
#ifndef CONTROLS_MODULE_TALVORA_CONTROLS_INTERFACES_H_
#define CONTROLS_MODULE_TALVORA_CONTROLS_INTERFACES_H_

#include <span>

#include "platform/com/dispatch_impl.h"

inline constexpr win::GUID LIBID_TALVORACONTROLSLib =
    win::MakeGuid("F030EF8E-B530-410D-AB03-5A6EEB655454");

inline constexpr win::CLSID CLSID_TalvoraTreeControlImpl =
    win::MakeGuid("6D49116A-A725-463E-B201-D59AE7CD8A75");
inline constexpr win::CLSID CLSID_TalvoraListControlImpl =
    win::MakeGuid("F9DF66DC-888F-4D47-8278-D3C03FAD39EA");
inline constexpr win::CLSID CLSID_TalvoraTreeListControlImpl =
    win::MakeGuid("61D0350F-CE7D-4BE3-9FCE-086B15101D6F");
inline constexpr win::CLSID CLSID_TalvoraComboControlImpl =
    win::MakeGuid("F144ED32-1F93-4015-8B13-234CCEE91826");

inline constexpr win::IID IID_ITalvoraTreeControl =
    win::MakeGuid("2475B761-A724-42C3-885B-719D789513E3");
inline constexpr win::IID IID_ITalvoraListControl =
    win::MakeGuid("DB9EB3BF-0AB6-4288-BE89-58305A41A478");
inline constexpr win::IID IID_ITalvoraTreeListControl =
    win::MakeGuid("4D345901-ADE8-4965-9887-B1490671283D");
inline constexpr win::IID IID_ITalvoraComboControl =
    win::MakeGuid("5C3937ED-F163-4F22-9DBA-C601EEB0503D");

// The events of every control, by dispatch id.
inline constexpr win::IID DIID__ITalvoraControlEvents =
    win::MakeGuid("623965EB-E686-4818-BC5A-F05CB7687233");
inline constexpr win::DISPID kEditEventDispid = 1;        // request, element, BSTR* changed
inline constexpr win::DISPID kHilitedEventDispid = 2;     // parent path, item name, long
inline constexpr win::DISPID kSelectedEventDispid = 3;    // parent path, item name, long
inline constexpr win::DISPID kEnumeratedEventDispid = 4;  // parent path, item name
inline constexpr win::DISPID kFocusEventDispid = 5;       // long

inline constexpr win::DISPID DISPID_ENABLED = -514;
inline constexpr win::DISPID DISPID_ABOUTBOX = -552;

// The dispatch interface of one control kind; the four differ only in their IIDs.
template <const win::IID* kInterfaceId>
struct ITalvoraControlT : win::IDispatch {
  static constexpr win::IID kIid = *kInterfaceId;

  // E_POINTER for a null out pointer.
  virtual win::HRESULT get_Enabled(win::LONG* enabled) = 0;
  virtual win::HRESULT put_Enabled(win::LONG enabled) = 0;
  // Shows the kind's about dialog modally.
  virtual win::HRESULT AboutBox() = 0;
  virtual win::HRESULT get_TalvoraStyleFlags(win::LONG* flags) = 0;
  // Stores the word and lets the window apply it.
  virtual win::HRESULT put_TalvoraStyleFlags(win::LONG flags) = 0;

  static std::span<const win::DispatchMember<ITalvoraControlT>> DispatchMembers() {
    static const win::DispatchMember<ITalvoraControlT> members[] = {
        win::PropertyGet<&ITalvoraControlT::get_Enabled>(DISPID_ENABLED, "Enabled"),
        win::PropertyPut<&ITalvoraControlT::put_Enabled>(DISPID_ENABLED, "Enabled"),
        win::Method<&ITalvoraControlT::AboutBox>(DISPID_ABOUTBOX, "AboutBox"),
        win::PropertyGet<&ITalvoraControlT::get_TalvoraStyleFlags>(1, "TalvoraStyleFlags"),
        win::PropertyPut<&ITalvoraControlT::put_TalvoraStyleFlags>(1, "TalvoraStyleFlags"),
    };
    return members;
  }

 protected:
  ~ITalvoraControlT() = default;
};

using ITalvoraTreeControl = ITalvoraControlT<&IID_ITalvoraTreeControl>;
using ITalvoraListControl = ITalvoraControlT<&IID_ITalvoraListControl>;
using ITalvoraTreeListControl = ITalvoraControlT<&IID_ITalvoraTreeListControl>;
using ITalvoraComboControl = ITalvoraControlT<&IID_ITalvoraComboControl>;

#endif  // CONTROLS_MODULE_TALVORA_CONTROLS_INTERFACES_H_
