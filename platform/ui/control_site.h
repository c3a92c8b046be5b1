// The container side of ActiveX controls: a control placed in a window of the GUI layer (a
// dialog names it in its template by class id) gets a site that tells it its window and place,
// hands it the keystrokes it asks for and lives as long as that window. The placed control is
// found again by its control id, to reach its interfaces and to advise event sinks on it.
#ifndef PLATFORM_UI_CONTROL_SITE_H_
#define PLATFORM_UI_CONTROL_SITE_H_

#include "platform/com/com_ptr.h"
#include "platform/com/guid.h"
#include "platform/win/types.h"

namespace win {
struct IStream;
}  // namespace win

namespace ui {

// What a control is made from besides its class: the state it saved, read through its
// IPersistStreamInit from `saved_state`'s seek pointer (left after what the control read), and
// the licence key its class's factory asks for. `in_storage` asks for the state as a structured
// storage, which this layer does not keep: such a control is not made.
struct ControlOrigin {
  win::IStream* saved_state = nullptr;
  bool in_storage = false;
  const win::OLECHAR* licence_key = nullptr;
};

// Creates the control of `clsid`, activates it in place in `parent` at `rect` (pixels), and
// gives its window the control id and the visibility and tab stop of `style`. The control's
// window, or null with the last error set (the class is not registered or will not activate).
// Dialog templates place their controls with it; code with a window object uses
// mfc::CWnd::CreateControl. GUI thread.
win::HWND CreateControlInWindow(win::HWND parent,
                                const win::CLSID& clsid,
                                win::DWORD style,
                                const win::RECT& rect,
                                win::UINT id);
// As above, from `origin`: ERROR_NOT_SUPPORTED for a state in a storage, ERROR_INVALID_DATA for a
// state the control does not load, ERROR_CANNOT_FIND_WND_CLASS when the class is not registered
// or its factory does not make it for the licence key (a class that takes no key makes nothing
// for one).
win::HWND CreateControlInWindow(win::HWND parent,
                                const win::CLSID& clsid,
                                win::DWORD style,
                                const win::RECT& rect,
                                win::UINT id,
                                const ControlOrigin& origin);
// The control placed under `id` in `parent`, or none.
win::ComPtr<win::IUnknown> GetPlacedControl(win::HWND parent, win::UINT id);
// The control whose window `control` is (not counted), or null when it is not placed.
win::IUnknown* PlacedControlOfWindow(win::HWND control);
// The control id the site of the control whose window `control` is was placed with; 0 when it
// is not placed.
win::UINT PlacedControlId(win::HWND control);
// The rectangle the control's site holds (in its parent's client pixels); false when it is not
// placed. Setting it changes what the site tells the control, not the window.
bool GetPlacedControlRect(win::HWND control, win::RECT* rect);
bool SetPlacedControlRect(win::HWND control, const win::RECT& rect);
// Closes the control whose window `control` is and lets its site go; false when it is not
// placed. GUI thread.
bool ClosePlacedControl(win::HWND control);
// Advises `sink` on the control's connection point for `events`.
win::HRESULT AdvisePlacedControl(win::HWND parent,
                                 win::UINT id,
                                 win::IUnknown* sink,
                                 win::REFIID events,
                                 win::DWORD* cookie);

}  // namespace ui

#endif  // PLATFORM_UI_CONTROL_SITE_H_
