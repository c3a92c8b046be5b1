// TTalvoraControl: one of the library's four ActiveX controls. Its only visible content is the
// contained window, a common-controls window of a superclass named after the kind ("Combo:
// ComboBoxEx32") that is at the same time the kind's window object. The control answers
// ITalvoraXML through the window's XML binding (requests it does not know go to its translator),
// and turns what the window reports into the events of _ITalvoraControlEvents.
//
// Kind gives: Interface, Window, kClsid, kClassPrefix, kWindowClass, kStyle (the contained
// window's style), kInitialFlags, kGetName, kSetName, kAboutDialog, kSupportsErrorInfo,
// kKeepsHeight, MakeWindow(), InitializeWindow(window) and Binding(window) (null while the kind
// has no XML binding).
#ifndef CONTROLS_MODULE_T_TALVORA_CONTROL_H_
#define CONTROLS_MODULE_T_TALVORA_CONTROL_H_

#include <memory>
#include <optional>
#include <string>

#include "controls/module/control_events_proxy.h"
#include "controls/module/talvora_controls_interfaces.h"
#include "controls/request/control_xml_entry.h"
#include "controls/xml/event_handler.h"
#include "controls/xml/xml_control.h"
#include "platform/com/com_object.h"
#include "platform/com/error_info.h"
#include "platform/com/runtime.h"
#include "platform/ui/activex_control.h"
#include "platform/ui/input.h"
#include "platform/ui/superclass.h"
#include "platform/win/window.h"
#include "shared/request/soap_namespaces.h"

namespace talvora_controls {

// The OLEMISC bits every control registers (131473).
inline constexpr win::DWORD kMiscStatus =
    win::OLEMISC_RECOMPOSEONRESIZE | win::OLEMISC_CANTLINKINSIDE | win::OLEMISC_INSIDEOUT |
    win::OLEMISC_ACTIVATEWHENVISIBLE | win::OLEMISC_SETCLIENTSITEFIRST;

// The library's instance, where the about dialogs are.
win::HINSTANCE ModuleInstance();
// Shows the about dialog `id` of `instance` modally, owned by `owner`; it closes on OK and
// Cancel.
void ShowAboutDialog(win::HINSTANCE instance, win::UINT id, win::HWND owner);
// Step 1 of creating the contained window: the rectangle of a combo grows by its drop-down.
win::RECT ComboDropDownRect(win::HWND control, win::RECT rect);

}  // namespace talvora_controls

template <class Kind>
class TTalvoraControl : public win::ComObjectRoot,
                        public win::DispatchImpl<typename Kind::Interface>,
                        public XMLControl::ControlXMLEntry,
                        public ui::ActiveXControl,
                        public win::ISupportErrorInfo,
                        public XMLControl::EventHandler {
 public:
  using Interface = typename Kind::Interface;
  using Window = typename Kind::Window;

  static const win::InterfaceEntry* InterfaceMap() {
    using T = TTalvoraControl;
    static const win::InterfaceEntry map[] = {
        win::InterfaceEntryOf<T, win::IUnknown, Interface>(),
        win::InterfaceEntryOf<T, win::IDispatch, Interface>(),
        win::InterfaceEntryOf<T, Interface>(),
        win::InterfaceEntryOf<T, ITalvoraXML>(),
        win::InterfaceEntryOf<T, win::IViewObjectEx>(),
        win::InterfaceEntryOf<T, win::IViewObject2>(),
        win::InterfaceEntryOf<T, win::IViewObject>(),
        win::InterfaceEntryOf<T, win::IOleInPlaceObjectWindowless>(),
        win::InterfaceEntryOf<T, win::IOleInPlaceObject>(),
        win::InterfaceEntryOf<T, win::IOleWindow, win::IOleInPlaceObjectWindowless>(),
        win::InterfaceEntryOf<T, win::IOleInPlaceActiveObject>(),
        win::InterfaceEntryOf<T, win::IOleControl>(),
        win::InterfaceEntryOf<T, win::IOleObject>(),
        win::InterfaceEntryOf<T, win::IPersistStreamInit>(),
        win::InterfaceEntryOf<T, win::IPersist, win::IPersistStreamInit>(),
        Kind::kSupportsErrorInfo ? win::InterfaceEntryOf<T, win::ISupportErrorInfo>()
                                 : win::InterfaceEntry{&win::IID_ISupportErrorInfo, NoInterface},
        win::InterfaceEntryOf<T, win::IConnectionPointContainer>(),
        win::InterfaceEntryOf<T, win::ISpecifyPropertyPages>(),
        win::InterfaceEntryOf<T, win::IQuickActivate>(),
        win::InterfaceEntryOf<T, win::IPersistStorage>(),
        win::InterfaceEntryOf<T, win::IDataObject>(),
        win::InterfaceEntryOf<T, win::IProvideClassInfo>(),
        win::InterfaceEntryOf<T, win::IProvideClassInfo2>(),
        win::AggregateEntryOf<T, win::IMarshal, &T::marshaler_>(),
        {}};
    return map;
  }

  TTalvoraControl() : window_(Kind::MakeWindow()) {
    AddConnectionPoint(&events_);
    AddConnectionPoint(&property_notify_);
  }
  ~TTalvoraControl() override {
    BindXMLControl(nullptr);
    window_.reset();
  }

  win::HRESULT FinalConstruct() {
    return win::CoCreateFreeThreadedMarshaler(GetControllingUnknown(),
                                              marshaler_.ReleaseAndGetAddressOf());
  }
  void FinalRelease() { marshaler_ = {}; }

  // The kind's dispatch interface and ITalvoraXML run on the control's UI thread, whichever
  // thread calls.
  win::HRESULT get_Enabled(win::LONG* enabled) override {
    if (!enabled)
      return win::E_POINTER;
    return OnControlThread([&] {
      *enabled = window_->m_hWnd && window_->IsWindowEnabled() ? 1 : 0;
      return win::S_OK;
    });
  }
  win::HRESULT put_Enabled(win::LONG enabled) override {
    return OnControlThread([&] {
      if (window_->m_hWnd)
        window_->EnableWindow(enabled != 0);
      return win::S_OK;
    });
  }
  win::HRESULT AboutBox() override {
    return OnControlThread([&] {
      talvora_controls::ShowAboutDialog(talvora_controls::ModuleInstance(), Kind::kAboutDialog,
                                        GetControlWindow().m_hWnd);
      return win::S_OK;
    });
  }
  win::HRESULT get_TalvoraStyleFlags(win::LONG* flags) override {
    if (!flags)
      return win::E_POINTER;
    return OnControlThread([&] {
      *flags = static_cast<win::LONG>(window_->GetStyleFlags());
      return win::S_OK;
    });
  }
  win::HRESULT put_TalvoraStyleFlags(win::LONG flags) override {
    return OnControlThread([&] {
      window_->SetStyleFlags(static_cast<win::DWORD>(flags));
      if (window_->m_hWnd)
        Kind::InitializeWindow(*window_);
      return win::S_OK;
    });
  }
  win::HRESULT ProcessXML(win::BSTR xml, ITalvoraXML* receiver) override {
    return OnControlThread([&] { return ControlXMLEntry::ProcessXML(xml, receiver); });
  }
  win::HRESULT get_Translator(ITalvoraXML** translator) override {
    return OnControlThread([&] { return ControlXMLEntry::get_Translator(translator); });
  }
  win::HRESULT put_Translator(ITalvoraXML* translator) override {
    return OnControlThread([&] { return ControlXMLEntry::put_Translator(translator); });
  }

  // Only the control's own dispatch interface sets error information.
  win::HRESULT InterfaceSupportsErrorInfo(win::REFIID iid) override {
    return iid == Interface::kIid ? win::S_OK : win::S_FALSE;
  }

  // EventHandler: the events of the connection point.
  std::optional<std::string> EditEvent(const std::string& request,
                                       const std::string& element_name) override {
    return CProxy_ITalvoraControlEvents(events_).Fire_EditEvent(request, element_name);
  }
  void HilitedEvent(const std::string& parent_path,
                    const std::string& item_name,
                    bool hilited) override {
    CProxy_ITalvoraControlEvents(events_).Fire_HilitedEvent(parent_path, item_name, hilited);
  }
  void SelectedEvent(const std::string& parent_path,
                     const std::string& item_name,
                     bool selected) override {
    CProxy_ITalvoraControlEvents(events_).Fire_SelectedEvent(parent_path, item_name, selected);
  }
  void EnumeratedEvent(const std::string& parent_path, const std::string& item_name) override {
    CProxy_ITalvoraControlEvents(events_).Fire_EnumeratedEvent(parent_path, item_name);
  }
  void FocusEvent(bool focused) override {
    CProxy_ITalvoraControlEvents(events_).Fire_FocusEvent(focused);
  }

  // The combo keeps its height; the others take the new one.
  win::HRESULT SetObjectRects(const win::RECT* position, const win::RECT* clip) override {
    if (!position)
      return win::E_POINTER;
    return OnControlThread([&] { return PlaceWindows(*position, clip); });
  }

  Window& GetContainedWindow() { return *window_; }

 protected:
  const win::CLSID& GetObjectClsid() const override { return Kind::kClsid; }
  win::DWORD GetMiscStatusBits() const override { return talvora_controls::kMiscStatus; }

  // The arrow keys go to the contained window, not to the dialog's navigation.
  bool PreTranslateAccelerator(win::MSG* message, win::HRESULT* result) override {
    if (!message || message->message != win::WM_KEYDOWN)
      return false;
    switch (message->wParam) {
      case win::VK_LEFT:
      case win::VK_UP:
      case win::VK_RIGHT:
      case win::VK_DOWN:
        *result = win::S_FALSE;
        return true;
      default:
        return false;
    }
  }

  win::LRESULT OnControlMessage(win::UINT message,
                                win::WPARAM wparam,
                                win::LPARAM lparam,
                                bool* handled) override {
    switch (message) {
      case win::WM_CREATE:
        *handled = true;
        CreateContainedWindow(*reinterpret_cast<const win::CREATESTRUCT*>(lparam));
        return 0;
      case win::WM_SIZE:
        *handled = true;
        if (win::LOWORD(static_cast<win::DWORD>(lparam)) != 0 && window_->m_hWnd)
          window_->MoveWindow(0, 0, win::LOWORD(static_cast<win::DWORD>(lparam)),
                              win::HIWORD(static_cast<win::DWORD>(lparam)));
        return 0;
      case win::WM_NOTIFY:
      case win::WM_COMMAND:
        // The contained window's notifications go back to it as reflected messages.
        if (!window_->m_hWnd || NotifyingWindow(message, lparam) != window_->m_hWnd)
          return 0;
        *handled = true;
        return window_->SendMessage(mfc::WM_REFLECT_BASE + message, wparam, lparam);
      case win::WM_SETFOCUS:
        *handled = true;
        OnBaseSetFocus();
        if (IsInPlaceActive()) {
          UIActivate();
          const win::HWND focus = win::GetFocus();
          if (window_->m_hWnd && (!focus || !win::IsChild(GetControlWindow().m_hWnd, focus)))
            window_->SetFocus();
        }
        return 0;
      default:
        return 0;
    }
  }

 private:
  // The control window at `position`; the contained window fills it (the combo keeps its
  // height).
  win::HRESULT PlaceWindows(const win::RECT& position, const win::RECT* clip) {
    win::RECT place = position;
    win::RECT contained{};
    if (window_->m_hWnd)
      window_->GetWindowRect(&contained);
    if (Kind::kKeepsHeight && window_->m_hWnd)
      place.bottom = place.top + (contained.bottom - contained.top);
    const win::HRESULT hr = ActiveXControl::SetObjectRects(&place, clip);
    if (window_->m_hWnd)
      window_->MoveWindow(0, 0, place.right - place.left, place.bottom - place.top);
    return hr;
  }

  static win::HWND NotifyingWindow(win::UINT message, win::LPARAM lparam) {
    if (message == win::WM_COMMAND)
      return reinterpret_cast<win::HWND>(lparam);
    return lparam ? reinterpret_cast<const win::NMHDR*>(lparam)->hwndFrom : nullptr;
  }

  // Where only the tree answers ISupportErrorInfo.
  static win::HRESULT NoInterface(void*, win::REFIID, void** result) {
    *result = nullptr;
    return win::E_NOINTERFACE;
  }

  void CreateContainedWindow(const win::CREATESTRUCT& create) {
    mfc::CWnd& control = GetControlWindow();
    win::RECT rect{0, 0, create.cx, create.cy};
    if (Kind::kKeepsHeight)
      rect = talvora_controls::ComboDropDownRect(control.m_hWnd, rect);
    const std::string superclass = ui::RegisterSuperclass(Kind::kClassPrefix, Kind::kWindowClass);
    if (!superclass.empty() &&
        window_->CreateEx(create.dwExStyle, superclass.c_str(),
                          create.lpszName ? create.lpszName : "", Kind::kStyle, rect, &control,
                          1) &&
        Kind::kKeepsHeight) {
      win::RECT created{};
      window_->GetWindowRect(&created);
      control.SetWindowPos(nullptr, 0, 0, create.cx, created.bottom - created.top,
                           win::SWP_NOMOVE | win::SWP_NOZORDER);
    }
    window_->SetStyleFlags(Kind::kInitialFlags);
    if (window_->m_hWnd)
      Kind::InitializeWindow(*window_);
    if (XMLControl::XMLControlBase* binding = Kind::Binding(*window_)) {
      binding->Attach(static_cast<ITalvoraXML*>(this), kTalvoraControlsNamespace, this);
      binding->SetMethodNames(kTalvoraControlsNamespace, Kind::kGetName, Kind::kSetName);
      BindXMLControl(binding);
    }
  }

  std::unique_ptr<Window> window_;
  win::ConnectionPoint events_{this, DIID__ITalvoraControlEvents};
  win::ConnectionPoint property_notify_{this, win::IPropertyNotifySink::kIid};
  win::ComPtr<win::IUnknown> marshaler_;
};

#endif  // CONTROLS_MODULE_T_TALVORA_CONTROL_H_
