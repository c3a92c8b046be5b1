// ActiveXControl: the control side of an ActiveX control that always has a window of its own
// (never windowless). A container activates it in place (IOleObject::DoVerb) inside one of its
// windows, places it (IOleInPlaceObject::SetObjectRects) and hands it keystrokes
// (IOleInPlaceActiveObject::TranslateAccelerator). The control's window is an mfc::CWnd whose
// messages go to OnControlMessage first. The view, storage, data and information interfaces are
// answered and their methods not implemented; the extent ("_cx" and "_cy") is the one property,
// kept in streams through IPersistStreamInit.
//
// A concrete control also derives from win::ComObjectRoot and lists the interfaces in its map.
#ifndef PLATFORM_UI_ACTIVEX_CONTROL_H_
#define PLATFORM_UI_ACTIVEX_CONTROL_H_

#include <functional>

#include "platform/com/com_ptr.h"
#include "platform/com/connection_point.h"
#include "platform/ui/ole_interfaces.h"
#include "platform/ui/wnd.h"

namespace ui {

class ActiveXControl : public win::IOleObject,
                       public win::IOleInPlaceObjectWindowless,
                       public win::IOleInPlaceActiveObject,
                       public win::IOleControl,
                       public win::IViewObjectEx,
                       public win::IPersistStreamInit,
                       public win::IPersistStorage,
                       public win::ISpecifyPropertyPages,
                       public win::IQuickActivate,
                       public win::IDataObject,
                       public win::IProvideClassInfo2,
                       public win::ConnectionPointContainerImpl {
 public:
  // IOleObject.
  win::HRESULT SetClientSite(win::IOleClientSite* site) override;
  win::HRESULT GetClientSite(win::IOleClientSite** site) override;
  win::HRESULT SetHostNames(win::LPCOLESTR, win::LPCOLESTR) override { return win::S_OK; }
  // Deactivates and lets the site go.
  win::HRESULT Close(win::DWORD save_option) override;
  win::HRESULT SetMoniker(win::DWORD, win::IUnknown*) override { return win::E_NOTIMPL; }
  win::HRESULT GetMoniker(win::DWORD, win::DWORD, win::IUnknown**) override {
    return win::E_NOTIMPL;
  }
  win::HRESULT InitFromData(win::IUnknown*, win::BOOL, win::DWORD) override {
    return win::E_NOTIMPL;
  }
  win::HRESULT GetClipboardData(win::DWORD, win::IUnknown**) override { return win::E_NOTIMPL; }
  // Show, in-place and UI activation make the window (a child of `parent`, or of the site's
  // window, at `position` or where the site says); hiding hides it. Runs on the UI thread.
  win::HRESULT DoVerb(win::LONG verb,
                      win::MSG* message,
                      win::IOleClientSite* site,
                      win::LONG index,
                      win::HWND parent,
                      const win::RECT* position) override;
  win::HRESULT EnumVerbs(win::IUnknown**) override { return win::E_NOTIMPL; }
  win::HRESULT Update() override { return win::S_OK; }
  win::HRESULT IsUpToDate() override { return win::S_OK; }
  win::HRESULT GetUserClassID(win::CLSID* clsid) override;
  win::HRESULT GetUserType(win::DWORD, win::LPOLESTR*) override { return win::E_NOTIMPL; }
  // The extent in HIMETRIC.
  win::HRESULT SetExtent(win::DWORD aspect, win::SIZE* size) override;
  win::HRESULT GetExtent(win::DWORD aspect, win::SIZE* size) override;
  win::HRESULT Advise(win::IUnknown*, win::DWORD*) override { return win::E_NOTIMPL; }
  win::HRESULT Unadvise(win::DWORD) override { return win::E_NOTIMPL; }
  win::HRESULT EnumAdvise(win::IUnknown**) override { return win::E_NOTIMPL; }
  win::HRESULT GetMiscStatus(win::DWORD aspect, win::DWORD* status) override;
  win::HRESULT SetColorScheme(void*) override { return win::E_NOTIMPL; }

  // IOleWindow, IOleInPlaceObject(Windowless).
  win::HRESULT GetWindow(win::HWND* hwnd) override;
  win::HRESULT ContextSensitiveHelp(win::BOOL) override { return win::E_NOTIMPL; }
  win::HRESULT InPlaceDeactivate() override;
  win::HRESULT UIDeactivate() override;
  // Moves the window to `position` (in the container's window).
  win::HRESULT SetObjectRects(const win::RECT* position, const win::RECT* clip) override;
  win::HRESULT ReactivateAndUndo() override { return win::E_NOTIMPL; }
  win::HRESULT OnWindowMessage(win::UINT, win::WPARAM, win::LPARAM, win::LRESULT*) override {
    return win::E_NOTIMPL;
  }
  win::HRESULT GetDropTarget(win::IUnknown**) override { return win::E_NOTIMPL; }

  // IOleInPlaceActiveObject: what PreTranslateAccelerator claims, else the site's answer.
  win::HRESULT TranslateAccelerator(win::MSG* message) override;
  win::HRESULT OnFrameWindowActivate(win::BOOL) override { return win::S_OK; }
  win::HRESULT OnDocWindowActivate(win::BOOL) override { return win::S_OK; }
  win::HRESULT ResizeBorder(const win::RECT*, win::IUnknown*, win::BOOL) override {
    return win::S_OK;
  }
  win::HRESULT EnableModeless(win::BOOL) override { return win::S_OK; }

  // IOleControl.
  win::HRESULT GetControlInfo(void*) override { return win::E_NOTIMPL; }
  win::HRESULT OnMnemonic(win::MSG*) override { return win::E_NOTIMPL; }
  win::HRESULT OnAmbientPropertyChange(win::DISPID) override { return win::S_OK; }
  win::HRESULT FreezeEvents(win::BOOL) override { return win::S_OK; }

  // IViewObject, IViewObject2, IViewObjectEx.
  win::HRESULT Draw(win::DWORD,
                    win::LONG,
                    void*,
                    void*,
                    win::HDC,
                    win::HDC,
                    const win::RECT*,
                    const win::RECT*,
                    void*,
                    win::ULONG_PTR) override {
    return win::E_NOTIMPL;
  }
  win::HRESULT GetColorSet(win::DWORD, win::LONG, void*, void*, win::HDC, void**) override {
    return win::E_NOTIMPL;
  }
  win::HRESULT Freeze(win::DWORD, win::LONG, void*, win::DWORD*) override { return win::E_NOTIMPL; }
  win::HRESULT Unfreeze(win::DWORD) override { return win::E_NOTIMPL; }
  win::HRESULT SetAdvise(win::DWORD, win::DWORD, win::IUnknown*) override { return win::E_NOTIMPL; }
  win::HRESULT GetAdvise(win::DWORD*, win::DWORD*, win::IUnknown**) override {
    return win::E_NOTIMPL;
  }
  win::HRESULT GetExtent(win::DWORD, win::LONG, void*, win::SIZE*) override {
    return win::E_NOTIMPL;
  }
  win::HRESULT GetRect(win::DWORD, win::RECT*) override { return win::E_NOTIMPL; }
  win::HRESULT GetViewStatus(win::DWORD*) override { return win::E_NOTIMPL; }
  win::HRESULT QueryHitPoint(win::DWORD,
                             const win::RECT*,
                             win::POINT,
                             win::LONG,
                             win::DWORD*) override {
    return win::E_NOTIMPL;
  }
  win::HRESULT QueryHitRect(win::DWORD,
                            const win::RECT*,
                            const win::RECT*,
                            win::LONG,
                            win::DWORD*) override {
    return win::E_NOTIMPL;
  }
  win::HRESULT GetNaturalExtent(win::DWORD, win::LONG, void*, win::HDC, void*, win::SIZE*)
      override {
    return win::E_NOTIMPL;
  }

  // IPersist, IPersistStreamInit, IPersistStorage: the extent is the only property. A stream
  // holds the format's version word (0x0300), then "_cx" and "_cy" as unsigned 32-bit values,
  // little-endian; a later version or a short stream is refused and the extent kept.
  win::HRESULT GetClassID(win::CLSID* clsid) override;
  // S_OK when the extent changed since it was loaded or saved.
  win::HRESULT IsDirty() override { return dirty_ ? win::S_OK : win::S_FALSE; }
  win::HRESULT Load(win::IStream* stream) override;
  win::HRESULT Save(win::IStream* stream, win::BOOL clear_dirty) override;
  win::HRESULT GetSizeMax(win::ULARGE_INTEGER* size) override;
  win::HRESULT InitNew() override;
  win::HRESULT InitNew(win::IStorage*) override { return win::E_NOTIMPL; }
  win::HRESULT Load(win::IStorage*) override { return win::E_NOTIMPL; }
  win::HRESULT Save(win::IStorage*, win::BOOL) override { return win::E_NOTIMPL; }
  win::HRESULT SaveCompleted(win::IStorage*) override { return win::E_NOTIMPL; }
  win::HRESULT HandsOffStorage() override { return win::E_NOTIMPL; }

  // ISpecifyPropertyPages, IQuickActivate, IDataObject, IProvideClassInfo2.
  win::HRESULT GetPages(void*) override { return win::E_NOTIMPL; }
  win::HRESULT QuickActivate(void*, void*) override { return win::E_NOTIMPL; }
  win::HRESULT SetContentExtent(win::SIZE* size) override;
  win::HRESULT GetContentExtent(win::SIZE* size) override;
  win::HRESULT GetData(void*, void*) override { return win::E_NOTIMPL; }
  win::HRESULT GetDataHere(void*, void*) override { return win::E_NOTIMPL; }
  win::HRESULT QueryGetData(void*) override { return win::E_NOTIMPL; }
  win::HRESULT GetCanonicalFormatEtc(void*, void*) override { return win::E_NOTIMPL; }
  win::HRESULT SetData(void*, void*, win::BOOL) override { return win::E_NOTIMPL; }
  win::HRESULT EnumFormatEtc(win::DWORD, win::IUnknown**) override { return win::E_NOTIMPL; }
  win::HRESULT DAdvise(void*, win::DWORD, win::IUnknown*, win::DWORD*) override {
    return win::E_NOTIMPL;
  }
  win::HRESULT DUnadvise(win::DWORD) override { return win::E_NOTIMPL; }
  win::HRESULT EnumDAdvise(win::IUnknown**) override { return win::E_NOTIMPL; }
  win::HRESULT GetClassInfo(win::ITypeInfo**) override { return win::E_NOTIMPL; }
  win::HRESULT GetGUID(win::DWORD, win::GUID*) override { return win::E_NOTIMPL; }

  bool IsInPlaceActive() const { return in_place_active_; }
  bool IsUIActive() const { return ui_active_; }
  mfc::CWnd& GetControlWindow() { return window_; }

 protected:
  ActiveXControl();
  virtual ~ActiveXControl();

  virtual const win::CLSID& GetObjectClsid() const = 0;
  // What the class registers under MiscStatus.
  virtual win::DWORD GetMiscStatusBits() const = 0;
  // A message of the control's window; *handled set when the control took it.
  virtual win::LRESULT OnControlMessage(win::UINT message,
                                        win::WPARAM wparam,
                                        win::LPARAM lparam,
                                        bool* handled) = 0;
  // A keystroke the control keeps from the container's dialog navigation: true with *result.
  virtual bool PreTranslateAccelerator(win::MSG*, win::HRESULT*) { return false; }
  // The base's WM_SETFOCUS: tells the site the control has the focus.
  void OnBaseSetFocus();
  // UI-activation: the site is told, the control becomes UI-active.
  void UIActivate();
  // Runs `call` on the control's UI thread (the GUI thread, which owns every visible window) and
  // gives its result: a call from another thread waits for it there.
  static win::HRESULT OnControlThread(const std::function<win::HRESULT()>& call);

 private:
  class ControlWindow : public mfc::CWnd {
   public:
    explicit ControlWindow(ActiveXControl* owner) : owner_(owner) {}

   protected:
    win::LRESULT WindowProc(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) override;

   private:
    ActiveXControl* owner_;
  };

  win::HRESULT RunVerb(win::LONG verb,
                       win::IOleClientSite* site,
                       win::HWND parent,
                       const win::RECT* position);
  win::HRESULT InPlaceActivate(win::HWND parent, const win::RECT* position);

  win::ComPtr<win::IOleClientSite> site_;
  ControlWindow window_{this};
  // Two inches square until a container says otherwise.
  win::SIZE extent_{5080, 5080};
  bool dirty_ = false;
  bool in_place_active_ = false;
  bool ui_active_ = false;
};

}  // namespace ui

#endif  // PLATFORM_UI_ACTIVEX_CONTROL_H_
