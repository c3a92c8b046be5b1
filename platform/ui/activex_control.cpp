/*
 * Runs the activation, sizing and persistence of a windowed ActiveX control. DoVerb carries a
 * container's verb to the GUI thread, where RunVerb may adopt a site and InPlaceActivate creates
 * the window or shows the existing one; InPlaceDeactivate, also reached through Close, destroys
 * it. The site is the link back to the container: its in-place and control interfaces are queried
 * at each use, and a site lacking one is not notified through it. Load and Save move the extent
 * between a stream and the object, while dirty_ records whether it differs from what was last
 * persisted.
 */
#include "platform/ui/activex_control.h"

#include <array>
#include <cstdint>

#include "platform/com/stream.h"
#include "platform/ui/gui.h"
#include "platform/ui/input.h"

namespace ui {
namespace {

constexpr win::DWORD kContentAspect = 1;  // DVASPECT_CONTENT

// The persisted properties: the version word, "_cx" and "_cy".
constexpr win::DWORD kPropertyVersion = 0x0300;
// Three 32-bit words: the version at offset 0, the width at 4 and the height at 8.
constexpr win::ULONG kPropertyBytes = 12;

// Lowest byte first, whatever the host's byte order: 5080 (0x13D8) becomes D8 13 00 00.
void PutWord(unsigned char* out, std::uint32_t word) {
  for (int i = 0; i < 4; ++i)
    out[i] = static_cast<unsigned char>(word >> (8 * i));
}

// Starts at the highest byte so that each shift makes room for the next lower one: D8 13 00 00
// gives 0, 0, 0x13, then 0x13D8.
std::uint32_t GetWord(const unsigned char* in) {
  std::uint32_t word = 0;
  for (int i = 3; i >= 0; --i)
    word = (word << 8) | in[i];
  return word;
}

}  // namespace

ActiveXControl::ActiveXControl() = default;

ActiveXControl::~ActiveXControl() {
  window_.DestroyWindow();
}

win::HRESULT ActiveXControl::SetClientSite(win::IOleClientSite* site) {
  site_ = win::ComPtr<win::IOleClientSite>(site);
  return win::S_OK;
}

win::HRESULT ActiveXControl::GetClientSite(win::IOleClientSite** site) {
  if (!site)
    return win::E_POINTER;
  *site = site_.Get();
  // The caller receives a reference of its own and must release it.
  if (*site)
    (*site)->AddRef();
  return win::S_OK;
}

win::HRESULT ActiveXControl::Close(win::DWORD) {
  return OnControlThread([this] {
    // Must come before the site is dropped, since deactivation notifies the container through
    // site_.
    InPlaceDeactivate();
    site_ = {};
    return win::S_OK;
  });
}

win::HRESULT ActiveXControl::DoVerb(win::LONG verb,
                                    win::MSG*,
                                    win::IOleClientSite* site,
                                    win::LONG,
                                    win::HWND parent,
                                    const win::RECT* position) {
  // The pointers are copied, not what they point to, so the caller's rectangle has to stay valid
  // until the verb has run.
  return OnControlThread([=, this] { return RunVerb(verb, site, parent, position); });
}

win::HRESULT ActiveXControl::RunVerb(win::LONG verb,
                                     win::IOleClientSite* site,
                                     win::HWND parent,
                                     const win::RECT* position) {
  // A site passed with the verb only fills a gap; it does not replace one already set.
  if (site && !site_)
    SetClientSite(site);
  switch (verb) {
    case win::OLEIVERB_PRIMARY:
    case win::OLEIVERB_SHOW:
    case win::OLEIVERB_INPLACEACTIVATE:
      return InPlaceActivate(parent, position);
    case win::OLEIVERB_UIACTIVATE: {
      const win::HRESULT hr = InPlaceActivate(parent, position);
      // A failed activation leaves the control without UI activation, and its error goes back to
      // the container.
      if (win::SUCCEEDED(hr))
        UIActivate();
      return hr;
    }
    // Hiding keeps the window and the in-place state, so a later show verb takes the short path in
    // InPlaceActivate.
    case win::OLEIVERB_HIDE:
      if (window_.m_hWnd)
        window_.ShowWindow(win::SW_HIDE);
      return win::S_OK;
    default:
      // This is a success code, so a caller testing with SUCCEEDED does not see an unknown verb as
      // a failure.
      return win::OLEOBJ_S_INVALIDVERB;
  }
}

win::HRESULT ActiveXControl::InPlaceActivate(win::HWND parent, const win::RECT* position) {
  // An existing window is reused: `parent` is ignored, and a null `position` leaves the window
  // where it is.
  if (window_.m_hWnd) {
    if (position)
      SetObjectRects(position, position);
    window_.ShowWindow(win::SW_SHOWNORMAL);
    return win::S_OK;
  }
  win::ComPtr<win::IOleInPlaceSite> in_place_site;
  if (site_)
    site_->QueryInterface(win::IOleInPlaceSite::kIid,
                          reinterpret_cast<void**>(in_place_site.ReleaseAndGetAddressOf()));
  win::RECT place{};
  // Without an in-place site the caller has to supply both parent and position, or the check below
  // refuses the call.
  if (in_place_site) {
    // Compared with S_OK because a site declines with S_FALSE, which SUCCEEDED would accept.
    if (in_place_site->CanInPlaceActivate() != win::S_OK)
      return win::E_FAIL;
    if (!parent)
      in_place_site->GetWindow(&parent);
    win::RECT clip{};
    // The site's rectangle is used only when the caller gave none; `position` then points at the
    // local `place`, which outlives its use in CreateEx.
    if (!position &&
        win::SUCCEEDED(in_place_site->GetWindowContext(nullptr, nullptr, &place, &clip, nullptr)))
      position = &place;
  }
  if (!parent || !position)
    return win::E_INVALIDARG;
  if (in_place_site)
    in_place_site->OnInPlaceActivate();
  // Set before the window exists, so messages handled during creation already find the control
  // in-place active; a failed creation takes it back.
  in_place_active_ = true;
  if (!window_.CreateEx(
          0, nullptr, "",
          win::WS_CHILD | win::WS_VISIBLE | win::WS_CLIPSIBLINGS | win::WS_CLIPCHILDREN, *position,
          mfc::CWnd::FromHandle(parent), 0)) {
    in_place_active_ = false;
    return win::E_FAIL;
  }
  return win::S_OK;
}

void ActiveXControl::UIActivate() {
  if (ui_active_)
    return;
  // Set before the site is told, so a nested call made from OnUIActivate returns at once.
  ui_active_ = true;
  win::ComPtr<win::IOleInPlaceSite> in_place_site;
  if (site_ && win::SUCCEEDED(site_->QueryInterface(
                   win::IOleInPlaceSite::kIid,
                   reinterpret_cast<void**>(in_place_site.ReleaseAndGetAddressOf()))))
    in_place_site->OnUIActivate();
}

void ActiveXControl::OnBaseSetFocus() {
  win::ComPtr<win::IOleControlSite> control_site;
  if (site_ && win::SUCCEEDED(site_->QueryInterface(
                   win::IOleControlSite::kIid,
                   reinterpret_cast<void**>(control_site.ReleaseAndGetAddressOf()))))
    control_site->OnFocus(win::TRUE);
}

win::HRESULT ActiveXControl::GetUserClassID(win::CLSID* clsid) {
  return GetClassID(clsid);
}

win::HRESULT ActiveXControl::GetClassID(win::CLSID* clsid) {
  if (!clsid)
    return win::E_POINTER;
  *clsid = GetObjectClsid();
  return win::S_OK;
}

win::HRESULT ActiveXControl::SetExtent(win::DWORD aspect, win::SIZE* size) {
  if (aspect != kContentAspect)
    return win::E_FAIL;
  if (!size)
    return win::E_POINTER;
  // Compared before assigning, so setting the same size again does not mark the control as
  // changed.
  if (size->cx != extent_.cx || size->cy != extent_.cy)
    dirty_ = true;
  extent_ = *size;
  return win::S_OK;
}

win::HRESULT ActiveXControl::Load(win::IStream* stream) {
  if (!stream)
    return win::E_POINTER;
  // Read into a local buffer first: extent_ and dirty_ change only once the length and version
  // have passed.
  std::array<unsigned char, kPropertyBytes> bytes{};
  win::ULONG read = 0;
  const win::HRESULT hr = stream->Read(bytes.data(), kPropertyBytes, &read);
  if (win::FAILED(hr))
    return hr;
  // A stream may report success and still deliver fewer bytes than requested.
  if (read != kPropertyBytes)
    return win::STG_E_READFAULT;
  // Versions up to the current one are accepted and read with the same layout.
  if (GetWord(bytes.data()) > kPropertyVersion)
    return win::E_FAIL;
  // The cast restores the sign that Save's unsigned cast carried through: 0xFFFFFFFF becomes -1.
  extent_.cx = static_cast<win::LONG>(GetWord(bytes.data() + 4));
  extent_.cy = static_cast<win::LONG>(GetWord(bytes.data() + 8));
  dirty_ = false;
  return win::S_OK;
}

win::HRESULT ActiveXControl::Save(win::IStream* stream, win::BOOL clear_dirty) {
  if (!stream)
    return win::E_POINTER;
  std::array<unsigned char, kPropertyBytes> bytes{};
  PutWord(bytes.data(), kPropertyVersion);
  PutWord(bytes.data() + 4, static_cast<std::uint32_t>(extent_.cx));
  PutWord(bytes.data() + 8, static_cast<std::uint32_t>(extent_.cy));
  win::ULONG written = 0;
  const win::HRESULT hr = stream->Write(bytes.data(), kPropertyBytes, &written);
  if (win::FAILED(hr))
    return hr;
  // Both failure returns come before dirty_ is cleared, so an incomplete save leaves the control
  // marked as changed.
  if (written != kPropertyBytes)
    return win::STG_E_WRITEFAULT;
  // A container that is only writing a copy passes false, and the control still counts as unsaved.
  if (clear_dirty)
    dirty_ = false;
  return win::S_OK;
}

win::HRESULT ActiveXControl::GetSizeMax(win::ULARGE_INTEGER* size) {
  if (!size)
    return win::E_POINTER;
  size->QuadPart = kPropertyBytes;
  return win::S_OK;
}

win::HRESULT ActiveXControl::InitNew() {
  // The extent keeps its current value; only the change mark is reset.
  dirty_ = false;
  return win::S_OK;
}

win::HRESULT ActiveXControl::GetExtent(win::DWORD aspect, win::SIZE* size) {
  if (aspect != kContentAspect)
    return win::E_FAIL;
  if (!size)
    return win::E_POINTER;
  *size = extent_;
  return win::S_OK;
}

win::HRESULT ActiveXControl::SetContentExtent(win::SIZE* size) {
  return SetExtent(kContentAspect, size);
}

win::HRESULT ActiveXControl::GetContentExtent(win::SIZE* size) {
  return GetExtent(kContentAspect, size);
}

win::HRESULT ActiveXControl::GetMiscStatus(win::DWORD, win::DWORD* status) {
  if (!status)
    return win::E_POINTER;
  *status = GetMiscStatusBits();
  return win::S_OK;
}

win::HRESULT ActiveXControl::GetWindow(win::HWND* hwnd) {
  if (!hwnd)
    return win::E_POINTER;
  *hwnd = window_.m_hWnd;
  // Before activation the caller gets a null handle together with the failure code.
  return *hwnd ? win::S_OK : win::E_FAIL;
}

win::HRESULT ActiveXControl::InPlaceDeactivate() {
  if (!in_place_active_)
    return win::S_OK;
  UIDeactivate();
  // Cleared before the window is destroyed, so a nested call during destruction stops at the check
  // above. The site is told last, when the window is gone.
  in_place_active_ = false;
  window_.DestroyWindow();
  win::ComPtr<win::IOleInPlaceSite> in_place_site;
  if (site_ && win::SUCCEEDED(site_->QueryInterface(
                   win::IOleInPlaceSite::kIid,
                   reinterpret_cast<void**>(in_place_site.ReleaseAndGetAddressOf()))))
    in_place_site->OnInPlaceDeactivate();
  return win::S_OK;
}

win::HRESULT ActiveXControl::UIDeactivate() {
  // Only the flag changes; the window stays in place and visible.
  ui_active_ = false;
  return win::S_OK;
}

win::HRESULT ActiveXControl::SetObjectRects(const win::RECT* position, const win::RECT*) {
  if (!position)
    return win::E_POINTER;
  // Without a window the rectangle is dropped rather than remembered, so activation needs its own
  // position.
  if (window_.m_hWnd)
    window_.MoveWindow(*position);
  return win::S_OK;
}

win::HRESULT ActiveXControl::TranslateAccelerator(win::MSG* message) {
  // S_FALSE means the key was not used. The control is asked first, then the site, so a key the
  // control claims does not reach the container.
  win::HRESULT result = win::S_FALSE;
  if (PreTranslateAccelerator(message, &result))
    return result;
  win::ComPtr<win::IOleControlSite> control_site;
  if (site_ && win::SUCCEEDED(site_->QueryInterface(
                   win::IOleControlSite::kIid,
                   reinterpret_cast<void**>(control_site.ReleaseAndGetAddressOf()))))
    return control_site->TranslateAccelerator(message, 0);
  return win::S_FALSE;
}

win::HRESULT ActiveXControl::OnControlThread(const std::function<win::HRESULT()>& call) {
  // Remains the result if `call` is not run. The lambda writes to this local by reference, which
  // relies on RunOnGuiThread returning only after the call has finished.
  win::HRESULT hr = win::E_UNEXPECTED;
  RunOnGuiThread([&] { hr = call(); });
  return hr;
}

win::LRESULT ActiveXControl::ControlWindow::WindowProc(win::UINT message,
                                                       win::WPARAM wparam,
                                                       win::LPARAM lparam) {
  bool handled = false;
  const win::LRESULT result = owner_->OnControlMessage(message, wparam, lparam, &handled);
  // The result counts only when the control set `handled`; otherwise it is discarded and CWnd's
  // own processing supplies the answer.
  return handled ? result : mfc::CWnd::WindowProc(message, wparam, lparam);
}

}  // namespace ui
