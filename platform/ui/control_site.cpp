/*
 * Hosts ActiveX controls inside windows of the GUI layer. CreateControlInWindow makes the control
 * object, loads its saved state if there is one, gives it a ControlSite, activates it in place and
 * adds a PlacedControl record to the parent's WindowState. The lookups search that list, by
 * control id under a parent or by the control's own window through its parent. A record holds
 * references to the control and its site, and destroying it closes the control, so taking it out
 * of the list is what ends a placement.
 */
#include "platform/ui/control_site.h"

#include <algorithm>
#include <memory>

#include "platform/com/bstr.h"
#include "platform/com/class_factory2.h"
#include "platform/com/com_object.h"
#include "platform/com/event_sink.h"
#include "platform/com/runtime.h"
#include "platform/com/stream.h"
#include "platform/ui/ole_interfaces.h"
#include "platform/ui/window_host.h"
#include "platform/win/error.h"
#include "platform/win/window.h"

namespace ui {
namespace {

// Answers the control's questions from two fields, the parent window and the rectangle;
// notifications that need no action are simply acknowledged with S_OK.
class ControlSite : public win::ComObjectRoot,
                    public win::IOleClientSite,
                    public win::IOleInPlaceSite,
                    public win::IOleControlSite {
 public:
  static const win::InterfaceEntry* InterfaceMap() {
    // Each OLE base brings its own IUnknown, so IUnknown is mapped through IOleClientSite: COM
    // identity needs the same pointer for every query. IOleWindow has an entry because a control
    // may ask for that base of IOleInPlaceSite directly.
    static const win::InterfaceEntry map[] = {
        win::InterfaceEntryOf<ControlSite, win::IUnknown, win::IOleClientSite>(),
        win::InterfaceEntryOf<ControlSite, win::IOleClientSite>(),
        win::InterfaceEntryOf<ControlSite, win::IOleWindow>(),
        win::InterfaceEntryOf<ControlSite, win::IOleInPlaceSite>(),
        win::InterfaceEntryOf<ControlSite, win::IOleControlSite>(),
        {}};
    return map;
  }

  // Has to run before the control gets the site, since SetClientSite and activation may already
  // call GetWindow and GetWindowContext.
  void Place(win::HWND parent, const win::RECT& rect) {
    parent_ = parent;
    rect_ = rect;
  }
  const win::RECT& GetRect() const { return rect_; }
  void SetRect(const win::RECT& rect) { rect_ = rect; }

  // IOleClientSite.
  win::HRESULT SaveObject() override { return win::E_NOTIMPL; }
  win::HRESULT GetMoniker(win::DWORD, win::DWORD, win::IUnknown**) override {
    return win::E_NOTIMPL;
  }
  win::HRESULT GetContainer(win::IUnknown**) override { return win::E_NOINTERFACE; }
  win::HRESULT ShowObject() override { return win::S_OK; }
  win::HRESULT OnShowWindow(win::BOOL) override { return win::S_OK; }
  win::HRESULT RequestNewObjectLayout() override { return win::E_NOTIMPL; }

  // IOleWindow, IOleInPlaceSite: the control lives in the parent window at its place.
  win::HRESULT GetWindow(win::HWND* hwnd) override {
    if (!hwnd)
      return win::E_POINTER;
    *hwnd = parent_;
    return win::S_OK;
  }
  win::HRESULT ContextSensitiveHelp(win::BOOL) override { return win::E_NOTIMPL; }
  win::HRESULT CanInPlaceActivate() override { return win::S_OK; }
  win::HRESULT OnInPlaceActivate() override { return win::S_OK; }
  win::HRESULT OnUIActivate() override { return win::S_OK; }
  // Called by a control as it activates. There is no frame or document window to offer, so both
  // come back null; clip equals position, which limits the control to its own rectangle.
  win::HRESULT GetWindowContext(win::IUnknown** frame,
                                win::IUnknown** document,
                                win::RECT* position,
                                win::RECT* clip,
                                void*) override {
    if (frame)
      *frame = nullptr;
    if (document)
      *document = nullptr;
    if (position)
      *position = rect_;
    if (clip)
      *clip = rect_;
    return win::S_OK;
  }
  win::HRESULT Scroll(win::SIZE) override { return win::E_NOTIMPL; }
  win::HRESULT OnUIDeactivate(win::BOOL) override { return win::S_OK; }
  win::HRESULT OnInPlaceDeactivate() override { return win::S_OK; }
  win::HRESULT DiscardUndoState() override { return win::E_NOTIMPL; }
  win::HRESULT DeactivateAndUndo() override { return win::E_NOTIMPL; }
  // Accepts the rectangle the control asks for by recording it, so GetWindowContext and
  // GetPlacedControlRect report it from then on; a null pointer leaves the old one.
  win::HRESULT OnPosRectChange(const win::RECT* position) override {
    if (position)
      rect_ = *position;
    return win::S_OK;
  }

  // IOleControlSite: keystrokes the control leaves go on to the dialog.
  win::HRESULT OnControlInfoChanged() override { return win::S_OK; }
  win::HRESULT LockInPlaceActive(win::BOOL) override { return win::S_OK; }
  win::HRESULT GetExtendedControl(win::IDispatch**) override { return win::E_NOTIMPL; }
  win::HRESULT TransformCoords(void*, void*, win::DWORD) override { return win::E_NOTIMPL; }
  win::HRESULT TranslateAccelerator(win::MSG*, win::DWORD) override { return win::S_FALSE; }
  win::HRESULT OnFocus(win::BOOL) override { return win::S_OK; }
  win::HRESULT ShowPropertyFrame() override { return win::E_NOTIMPL; }

 private:
  win::HWND parent_ = nullptr;
  win::RECT rect_{};
};

// The control object of `clsid`; through the class's licensing factory when a key is given.
win::HRESULT CreateControlObject(const win::CLSID& clsid,
                                 const win::OLECHAR* licence_key,
                                 win::ComPtr<win::IOleObject>* object) {
  if (!licence_key)
    return win::CoCreateInstance(clsid, nullptr, win::CLSCTX_INPROC_SERVER, win::IOleObject::kIid,
                                 object->ReleaseAndGetVoidAddressOf());
  // A key needs IClassFactory2, the interface that has CreateInstanceLic. A class whose factory
  // lacks it fails here, and there is no second try without the key.
  win::ComPtr<win::IClassFactory2> factory;
  const win::HRESULT hr =
      win::CoGetClassObject(clsid, win::CLSCTX_INPROC_SERVER, nullptr, win::IClassFactory2::kIid,
                            factory.ReleaseAndGetVoidAddressOf());
  if (win::FAILED(hr))
    return hr;
  win::BSTR key = win::SysAllocString(licence_key);
  const win::HRESULT made = factory->CreateInstanceLic(nullptr, nullptr, win::IOleObject::kIid, key,
                                                       object->ReleaseAndGetVoidAddressOf());
  win::SysFreeString(key);
  return made;
}

// False both for a control without IPersistStreamInit and for one whose Load fails; the && keeps
// Load from being called through an empty pointer.
bool LoadSavedState(win::IOleObject* object, win::IStream* saved_state) {
  win::ComPtr<win::IPersistStreamInit> persist;
  return win::SUCCEEDED(object->QueryInterface(win::IPersistStreamInit::kIid,
                                               persist.ReleaseAndGetVoidAddressOf())) &&
         win::SUCCEEDED(persist->Load(saved_state));
}

}  // namespace

// One placed control: closed (which lets its site go) when its window's parent goes.
struct PlacedControl {
  // Not copyable: the destructor closes the control, so a copy going away would close it under the
  // record still in the list.
  PlacedControl(const PlacedControl&) = delete;
  PlacedControl& operator=(const PlacedControl&) = delete;
  PlacedControl(win::UINT control_id,
                win::HWND control_window,
                win::ComPtr<win::IUnknown> object,
                win::ComObject<ControlSite>* control_site)
      : id(control_id),
        window(control_window),
        control(std::move(object)),
        site(control_site),
        held_site(control_site) {}
  // Close runs in the body, while the members still hold the control and its site, because a
  // closing control may call its site. The references go after that, held_site first.
  ~PlacedControl() {
    win::ComPtr<win::IOleObject> object;
    if (control && win::SUCCEEDED(control->QueryInterface(win::IOleObject::kIid,
                                                          object.ReleaseAndGetVoidAddressOf())))
      object->Close(0);
  }

  win::UINT id;
  win::HWND window;
  win::ComPtr<win::IUnknown> control;
  win::ComObject<ControlSite>* site;
  win::ComPtr<win::IOleClientSite> held_site;
};

win::HWND CreateControlInWindow(win::HWND parent,
                                const win::CLSID& clsid,
                                win::DWORD style,
                                const win::RECT& rect,
                                win::UINT id) {
  return CreateControlInWindow(parent, clsid, style, rect, id, ControlOrigin());
}

win::HWND CreateControlInWindow(win::HWND parent,
                                const win::CLSID& clsid,
                                win::DWORD style,
                                const win::RECT& rect,
                                win::UINT id,
                                const ControlOrigin& origin) {
  WindowState* state = FindWindowState(parent);
  if (!state) {
    win::SetLastError(win::ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  // Only the two together are refused; in_storage without a stream is ignored and the control
  // starts without saved state.
  if (origin.saved_state && origin.in_storage) {
    win::SetLastError(win::ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  win::ComPtr<win::IOleObject> object;
  if (win::FAILED(CreateControlObject(clsid, origin.licence_key, &object))) {
    win::SetLastError(win::ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  // The state is loaded before the control gets its site or is activated, so activation already
  // works from the loaded properties.
  if (origin.saved_state && !LoadSavedState(object.Get(), origin.saved_state)) {
    win::SetLastError(win::ERROR_INVALID_DATA);
    return nullptr;
  }
  win::ComObject<ControlSite>* site = nullptr;
  if (win::FAILED(win::ComObject<ControlSite>::CreateInstance(&site))) {
    win::SetLastError(win::ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  const win::ComPtr<win::IOleClientSite> held_site(site);
  site->Place(parent, rect);
  win::HWND hwnd = nullptr;
  win::ComPtr<win::IOleWindow> window;
  // The order matters, and || stops at the first failure: activation works through the site, and
  // the window can be asked for only once activation has made it. A null window counts as failure
  // too. The control may be partly active by then, so it is closed.
  if (win::FAILED(object->SetClientSite(site)) ||
      win::FAILED(object->DoVerb(win::OLEIVERB_INPLACEACTIVATE, nullptr, site, 0, parent, &rect)) ||
      win::FAILED(
          object->QueryInterface(win::IOleWindow::kIid, window.ReleaseAndGetVoidAddressOf())) ||
      win::FAILED(window->GetWindow(&hwnd)) || !hwnd) {
    object->Close(0);
    win::SetLastError(win::ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  win::SetWindowLongPtr(hwnd, win::GWLP_ID, static_cast<win::LONG_PTR>(id));
  // Only these four bits come from the caller; the rest stay as the control set them. With current
  // WS_CHILD | WS_VISIBLE and style WS_TABSTOP | WS_BORDER the result is WS_CHILD | WS_TABSTOP:
  // hidden, and without a border.
  const win::DWORD kept = win::WS_VISIBLE | win::WS_TABSTOP | win::WS_GROUP | win::WS_DISABLED;
  const win::DWORD current = static_cast<win::DWORD>(win::GetWindowLongPtr(hwnd, win::GWL_STYLE));
  win::SetWindowLongPtr(hwnd, win::GWL_STYLE,
                        static_cast<win::LONG_PTR>((current & ~kept) | (style & kept)));
  win::ComPtr<win::IUnknown> unknown;
  object->QueryInterface(win::IID_IUnknown, unknown.ReleaseAndGetVoidAddressOf());
  // From here the list owns the control. The record takes its own reference to the site before
  // held_site is released on return.
  state->placed_controls.push_back(
      std::make_shared<PlacedControl>(id, hwnd, std::move(unknown), site));
  return hwnd;
}

// Returns the first match in order of placement, since nothing stops two controls from sharing an
// id. The result carries its own reference and stays valid if the control is closed meanwhile.
win::ComPtr<win::IUnknown> GetPlacedControl(win::HWND parent, win::UINT id) {
  if (WindowState* state = FindWindowState(parent)) {
    for (const auto& placed : state->placed_controls) {
      if (placed->id == id)
        return placed->control;
    }
  }
  return {};
}

namespace {

// Matches only the window the control gave at activation, so a child window inside the control is
// not found. The pointer is borrowed and lasts as long as the record does.
PlacedControl* FindPlaced(win::HWND control) {
  if (WindowState* state = FindWindowState(win::GetParent(control))) {
    for (const auto& placed : state->placed_controls) {
      if (placed->window == control)
        return placed.get();
    }
  }
  return nullptr;
}

}  // namespace

win::IUnknown* PlacedControlOfWindow(win::HWND control) {
  PlacedControl* placed = FindPlaced(control);
  return placed ? placed->control.Get() : nullptr;
}

// A control placed under id 0 gives the same answer as a window that is not placed;
// PlacedControlOfWindow tells them apart.
win::UINT PlacedControlId(win::HWND control) {
  PlacedControl* placed = FindPlaced(control);
  return placed ? placed->id : 0;
}

bool GetPlacedControlRect(win::HWND control, win::RECT* rect) {
  PlacedControl* placed = FindPlaced(control);
  if (!placed || !rect)
    return false;
  *rect = placed->site->GetRect();
  return true;
}

bool SetPlacedControlRect(win::HWND control, const win::RECT& rect) {
  PlacedControl* placed = FindPlaced(control);
  if (!placed)
    return false;
  placed->site->SetRect(rect);
  return true;
}

bool ClosePlacedControl(win::HWND control) {
  WindowState* state = FindWindowState(win::GetParent(control));
  if (!state)
    return false;
  auto& placed = state->placed_controls;
  const auto found = std::find_if(placed.begin(), placed.end(), [control](const auto& entry) {
    return entry->window == control;
  });
  if (found == placed.end())
    return false;
  // Kept until the record is out of the list: closing may reach the list again.
  const std::shared_ptr<PlacedControl> closing = *found;
  // The list's reference goes here. Unless someone else shares the record, `closing` is the last
  // one, and ~PlacedControl closes the control as the function returns.
  placed.erase(found);
  return true;
}

win::HRESULT AdvisePlacedControl(win::HWND parent,
                                 win::UINT id,
                                 win::IUnknown* sink,
                                 win::REFIID events,
                                 win::DWORD* cookie) {
  // The reference keeps the control alive while the sink is connected. An unknown parent and an
  // unknown id both end in E_INVALIDARG.
  const win::ComPtr<win::IUnknown> control = GetPlacedControl(parent, id);
  if (!control)
    return win::E_INVALIDARG;
  return win::AdviseSink(control.Get(), sink, events, cookie);
}

}  // namespace ui
