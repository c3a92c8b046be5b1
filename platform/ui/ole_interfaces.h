// The OLE interfaces between an ActiveX control and its container: in-place activation, the
// client site, keyboard and ambient hand-offs, and the view, persistence and information
// interfaces a control answers. Structures no caller here fills are passed as untyped pointers.
#ifndef PLATFORM_UI_OLE_INTERFACES_H_
#define PLATFORM_UI_OLE_INTERFACES_H_

#include "platform/com/dispatch.h"
#include "platform/com/marshal.h"
#include "platform/win/message.h"
#include "platform/win/types.h"

namespace win {

struct IOleClientSite;
struct IOleInPlaceSite;
// Stays an incomplete type in this header: IPersistStorage only passes pointers to it, which needs
// no definition.
struct IStorage;

// Verbs of IOleObject::DoVerb.
inline constexpr LONG OLEIVERB_PRIMARY = 0;
// Verbs below zero are OLE's predefined ones; positive numbers are left to each object class.
inline constexpr LONG OLEIVERB_SHOW = -1;
inline constexpr LONG OLEIVERB_HIDE = -3;
inline constexpr LONG OLEIVERB_UIACTIVATE = -4;
inline constexpr LONG OLEIVERB_INPLACEACTIVATE = -5;

// Bits of the MiscStatus a control registers.
inline constexpr DWORD OLEMISC_RECOMPOSEONRESIZE = 0x1;
inline constexpr DWORD OLEMISC_CANTLINKINSIDE = 0x10;
inline constexpr DWORD OLEMISC_INSIDEOUT = 0x80;
// The bits combine by OR: a control that is both inside-out and activated when visible registers
// 0x180.
inline constexpr DWORD OLEMISC_ACTIVATEWHENVISIBLE = 0x100;
// Asks the container to call SetClientSite before loading the object, so that ambient properties
// can be read during the load.
inline constexpr DWORD OLEMISC_SETCLIENTSITEFIRST = 0x20000;

// The high bit marks a failure; the cast spells out the conversion to a negative HRESULT.
inline constexpr HRESULT OLE_E_NOTRUNNING = static_cast<HRESULT>(0x80040005);
// The high bit is clear, so SUCCEEDED accepts this code; a caller that cares about an unknown verb
// has to compare for it.
inline constexpr HRESULT OLEOBJ_S_INVALIDVERB = 0x00040180;

// Base of the in-place interfaces. Methods here and below stand in COM's vtable order, where a
// call goes by slot, so none may be moved, dropped or inserted. The protected destructor keeps
// callers from deleting through an interface pointer; lifetime goes through Release.
struct IOleWindow : IUnknown {
  static constexpr IID kIid = MakeGuid("00000114-0000-0000-C000-000000000046");
  // A windowless object has no window to give, so the result must be tested before `hwnd` is used.
  virtual HRESULT GetWindow(HWND* hwnd) = 0;
  virtual HRESULT ContextSensitiveHelp(BOOL enter) = 0;

 protected:
  ~IOleWindow() = default;
};

struct IOleInPlaceObject : IOleWindow {
  static constexpr IID kIid = MakeGuid("00000113-0000-0000-C000-000000000046");
  // Ends in-place activation altogether, UI activation included; UIDeactivate gives up only the
  // UI-active state.
  virtual HRESULT InPlaceDeactivate() = 0;
  virtual HRESULT UIDeactivate() = 0;
  // Both rectangles are in the parent window's client coordinates. With `position` 0,0,100,50 and
  // `clip` 0,0,60,50 only the left 60 pixels may show.
  virtual HRESULT SetObjectRects(const RECT* position, const RECT* clip) = 0;
  virtual HRESULT ReactivateAndUndo() = 0;

 protected:
  ~IOleInPlaceObject() = default;
};

// For a control that lives in its container's window: without an HWND of its own it sees only the
// messages the container forwards.
struct IOleInPlaceObjectWindowless : IOleInPlaceObject {
  static constexpr IID kIid = MakeGuid("1C2056CC-5EF4-101B-8BC8-00AA003E3B29");
  // S_FALSE leaves the message to default processing; the message's own answer travels separately
  // in `result`.
  virtual HRESULT OnWindowMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) = 0;
  virtual HRESULT GetDropTarget(IUnknown** target) = 0;

 protected:
  ~IOleInPlaceObjectWindowless() = default;
};

// Derives from IOleWindow beside IOleInPlaceObject, not from it. A class implementing both has two
// IOleWindow bases, so a conversion to IOleWindow or IUnknown must name the path it takes.
struct IOleInPlaceActiveObject : IOleWindow {
  static constexpr IID kIid = MakeGuid("00000117-0000-0000-C000-000000000046");
  // S_OK when the object used the keystroke, S_FALSE when it goes on to the window.
  virtual HRESULT TranslateAccelerator(MSG* message) = 0;
  virtual HRESULT OnFrameWindowActivate(BOOL activate) = 0;
  virtual HRESULT OnDocWindowActivate(BOOL activate) = 0;
  virtual HRESULT ResizeBorder(const RECT* border, IUnknown* ui_window, BOOL frame) = 0;
  virtual HRESULT EnableModeless(BOOL enable) = 0;

 protected:
  ~IOleInPlaceActiveObject() = default;
};

struct IOleObject : IUnknown {
  static constexpr IID kIid = MakeGuid("00000112-0000-0000-C000-000000000046");
  // The object keeps a reference to the site until another is set; passing null at shutdown breaks
  // the reference cycle between object and container.
  virtual HRESULT SetClientSite(IOleClientSite* site) = 0;
  virtual HRESULT GetClientSite(IOleClientSite** site) = 0;
  virtual HRESULT SetHostNames(LPCOLESTR container_app, LPCOLESTR container_object) = 0;
  // Ends the running state but releases no caller's pointer; each reference held still needs its
  // Release.
  virtual HRESULT Close(DWORD save_option) = 0;
  virtual HRESULT SetMoniker(DWORD which, IUnknown* moniker) = 0;
  virtual HRESULT GetMoniker(DWORD assign, DWORD which, IUnknown** moniker) = 0;
  virtual HRESULT InitFromData(IUnknown* data, BOOL creation, DWORD reserved) = 0;
  virtual HRESULT GetClipboardData(DWORD reserved, IUnknown** data) = 0;
  // In-place activation makes the control's window a child of `parent` at `position`.
  virtual HRESULT DoVerb(LONG verb,
                         MSG* message,
                         IOleClientSite* site,
                         LONG index,
                         HWND parent,
                         const RECT* position) = 0;
  virtual HRESULT EnumVerbs(IUnknown** verbs) = 0;
  virtual HRESULT Update() = 0;
  // S_OK means up to date and S_FALSE means not. Both are success codes, so SUCCEEDED cannot tell
  // them apart.
  virtual HRESULT IsUpToDate() = 0;
  virtual HRESULT GetUserClassID(CLSID* clsid) = 0;
  // The callee allocates the string with the COM task allocator and the caller frees it.
  virtual HRESULT GetUserType(DWORD form, LPOLESTR* user_type) = 0;
  // Extents are in HIMETRIC, hundredths of a millimetre, not pixels: at 96 dpi, 100 pixels are 100
  // * 2540 / 96, about 2646.
  virtual HRESULT SetExtent(DWORD aspect, SIZE* size) = 0;
  virtual HRESULT GetExtent(DWORD aspect, SIZE* size) = 0;
  // `connection` receives the token Unadvise needs; the object holds a reference to the sink until
  // then.
  virtual HRESULT Advise(IUnknown* sink, DWORD* connection) = 0;
  virtual HRESULT Unadvise(DWORD connection) = 0;
  virtual HRESULT EnumAdvise(IUnknown** advise) = 0;
  virtual HRESULT GetMiscStatus(DWORD aspect, DWORD* status) = 0;
  virtual HRESULT SetColorScheme(void* palette) = 0;

 protected:
  ~IOleObject() = default;
};

// The container's end of one embedded object, handed over through IOleObject::SetClientSite and
// asked by the object from then on.
struct IOleClientSite : IUnknown {
  static constexpr IID kIid = MakeGuid("00000118-0000-0000-C000-000000000046");
  virtual HRESULT SaveObject() = 0;
  virtual HRESULT GetMoniker(DWORD assign, DWORD which, IUnknown** moniker) = 0;
  // The pointer comes back with a reference that the caller must release.
  virtual HRESULT GetContainer(IUnknown** container) = 0;
  virtual HRESULT ShowObject() = 0;
  virtual HRESULT OnShowWindow(BOOL show) = 0;
  virtual HRESULT RequestNewObjectLayout() = 0;

 protected:
  ~IOleClientSite() = default;
};

// The object asks CanInPlaceActivate first, then reports OnInPlaceActivate and OnUIActivate.
// Deactivation reports in the opposite order, OnUIDeactivate before OnInPlaceDeactivate.
struct IOleInPlaceSite : IOleWindow {
  static constexpr IID kIid = MakeGuid("00000119-0000-0000-C000-000000000046");
  virtual HRESULT CanInPlaceActivate() = 0;
  virtual HRESULT OnInPlaceActivate() = 0;
  virtual HRESULT OnUIActivate() = 0;
  // `frame` and `document` come back with references to release; `document` is null when the
  // document window is also the frame window.
  virtual HRESULT GetWindowContext(IUnknown** frame,
                                   IUnknown** document,
                                   RECT* position,
                                   RECT* clip,
                                   void* frame_info) = 0;
  virtual HRESULT Scroll(SIZE extent) = 0;
  virtual HRESULT OnUIDeactivate(BOOL undoable) = 0;
  virtual HRESULT OnInPlaceDeactivate() = 0;
  virtual HRESULT DiscardUndoState() = 0;
  virtual HRESULT DeactivateAndUndo() = 0;
  // The object proposes a new rectangle here and the container settles it by calling
  // SetObjectRects, so the object should not move its window by itself.
  virtual HRESULT OnPosRectChange(const RECT* position) = 0;

 protected:
  ~IOleInPlaceSite() = default;
};

struct IOleControl : IUnknown {
  static constexpr IID kIid = MakeGuid("B196B288-BAB4-101A-B69C-00AA00341D07");
  virtual HRESULT GetControlInfo(void* info) = 0;
  virtual HRESULT OnMnemonic(MSG* message) = 0;
  // DISPID_UNKNOWN stands for several properties at once; the control then has to read again every
  // ambient it uses.
  virtual HRESULT OnAmbientPropertyChange(DISPID id) = 0;
  // Calls nest: each TRUE needs its own FALSE before events flow again.
  virtual HRESULT FreezeEvents(BOOL freeze) = 0;

 protected:
  ~IOleControl() = default;
};

// The container's side of keyboard hand-offs and focus.
struct IOleControlSite : IUnknown {
  static constexpr IID kIid = MakeGuid("B196B289-BAB4-101A-B69C-00AA00341D07");
  virtual HRESULT OnControlInfoChanged() = 0;
  virtual HRESULT LockInPlaceActive(BOOL lock) = 0;
  virtual HRESULT GetExtendedControl(IDispatch** control) = 0;
  virtual HRESULT TransformCoords(void* himetric, void* container, DWORD flags) = 0;
  // Takes a keystroke from the control to the container, the opposite way to
  // IOleInPlaceActiveObject::TranslateAccelerator.
  virtual HRESULT TranslateAccelerator(MSG* message, DWORD modifiers) = 0;
  virtual HRESULT OnFocus(BOOL got_focus) = 0;
  virtual HRESULT ShowPropertyFrame() = 0;

 protected:
  ~IOleControlSite() = default;
};

// Draws into a DC the caller supplies, so a picture can be had without activating the object.
struct IViewObject : IUnknown {
  static constexpr IID kIid = MakeGuid("0000010D-0000-0000-C000-000000000046");
  // `window_bounds` matters only when `draw_dc` is a metafile, and is null otherwise.
  virtual HRESULT Draw(DWORD aspect,
                       LONG index,
                       void* aspect_info,
                       void* target_device,
                       HDC target_dc,
                       HDC draw_dc,
                       const RECT* bounds,
                       const RECT* window_bounds,
                       void* continue_callback,
                       ULONG_PTR continue_argument) = 0;
  virtual HRESULT GetColorSet(DWORD aspect,
                              LONG index,
                              void* aspect_info,
                              void* target_device,
                              HDC target_dc,
                              void** colours) = 0;
  // `freeze` receives the token that Unfreeze takes; in between, Draw keeps giving the same
  // picture.
  virtual HRESULT Freeze(DWORD aspect, LONG index, void* aspect_info, DWORD* freeze) = 0;
  virtual HRESULT Unfreeze(DWORD freeze) = 0;
  virtual HRESULT SetAdvise(DWORD aspects, DWORD flags, IUnknown* sink) = 0;
  virtual HRESULT GetAdvise(DWORD* aspects, DWORD* flags, IUnknown** sink) = 0;

 protected:
  ~IViewObject() = default;
};

struct IViewObject2 : IViewObject {
  static constexpr IID kIid = MakeGuid("00000127-0000-0000-C000-000000000046");
  virtual HRESULT GetExtent(DWORD aspect, LONG index, void* target_device, SIZE* size) = 0;

 protected:
  ~IViewObject2() = default;
};

struct IViewObjectEx : IViewObject2 {
  static constexpr IID kIid = MakeGuid("3AF24292-0C96-11CE-A0CF-00AA00600AB8");
  virtual HRESULT GetRect(DWORD aspect, RECT* rect) = 0;
  virtual HRESULT GetViewStatus(DWORD* status) = 0;
  // The outcome of the test is in `hit`; the HRESULT says only whether the test could be made.
  virtual HRESULT QueryHitPoint(DWORD aspect,
                                const RECT* bounds,
                                POINT location,
                                LONG close_hint,
                                DWORD* hit) = 0;
  virtual HRESULT QueryHitRect(DWORD aspect,
                               const RECT* bounds,
                               const RECT* location,
                               LONG close_hint,
                               DWORD* hit) = 0;
  virtual HRESULT GetNaturalExtent(DWORD aspect,
                                   LONG index,
                                   void* target_device,
                                   HDC target_dc,
                                   void* extent_info,
                                   SIZE* size) = 0;

 protected:
  ~IViewObjectEx() = default;
};

// InitNew and Load are alternatives: a new object gets one of them before use, not both.
struct IPersistStreamInit : IPersist {
  static constexpr IID kIid = MakeGuid("7FD52380-4E07-101B-AE2D-08002B2EC713");
  virtual HRESULT IsDirty() = 0;
  virtual HRESULT Load(IStream* stream) = 0;
  virtual HRESULT Save(IStream* stream, BOOL clear_dirty) = 0;
  virtual HRESULT GetSizeMax(ULARGE_INTEGER* size) = 0;
  virtual HRESULT InitNew() = 0;

 protected:
  ~IPersistStreamInit() = default;
};

struct IPersistStorage : IPersist {
  static constexpr IID kIid = MakeGuid("0000010A-0000-0000-C000-000000000046");
  virtual HRESULT IsDirty() = 0;
  virtual HRESULT InitNew(IStorage* storage) = 0;
  virtual HRESULT Load(IStorage* storage) = 0;
  virtual HRESULT Save(IStorage* storage, BOOL same_as_load) = 0;
  // Between Save and this call the object must not write to its storage. Null means it goes on
  // with the storage it already has.
  virtual HRESULT SaveCompleted(IStorage* storage) = 0;
  virtual HRESULT HandsOffStorage() = 0;

 protected:
  ~IPersistStorage() = default;
};

struct ISpecifyPropertyPages : IUnknown {
  static constexpr IID kIid = MakeGuid("B196B28B-BAB4-101A-B69C-00AA00341D07");
  virtual HRESULT GetPages(void* pages) = 0;

 protected:
  ~ISpecifyPropertyPages() = default;
};

// Folds the exchange of sites, sinks and status between container and control into one call,
// instead of one query per interface.
struct IQuickActivate : IUnknown {
  static constexpr IID kIid = MakeGuid("CF51ED10-62FE-11CF-BF86-00A0C9034836");
  virtual HRESULT QuickActivate(void* container, void* control) = 0;
  virtual HRESULT SetContentExtent(SIZE* size) = 0;
  virtual HRESULT GetContentExtent(SIZE* size) = 0;

 protected:
  ~IQuickActivate() = default;
};

struct IDataObject : IUnknown {
  static constexpr IID kIid = MakeGuid("0000010E-0000-0000-C000-000000000046");
  // The callee provides the medium and the caller releases it; with GetDataHere the caller brings
  // the medium.
  virtual HRESULT GetData(void* format, void* medium) = 0;
  virtual HRESULT GetDataHere(void* format, void* medium) = 0;
  virtual HRESULT QueryGetData(void* format) = 0;
  virtual HRESULT GetCanonicalFormatEtc(void* format_in, void* format_out) = 0;
  // TRUE hands the medium to the object when the call succeeds; FALSE leaves the caller to release
  // it.
  virtual HRESULT SetData(void* format, void* medium, BOOL release) = 0;
  virtual HRESULT EnumFormatEtc(DWORD direction, IUnknown** formats) = 0;
  virtual HRESULT DAdvise(void* format, DWORD flags, IUnknown* sink, DWORD* connection) = 0;
  virtual HRESULT DUnadvise(DWORD connection) = 0;
  virtual HRESULT EnumDAdvise(IUnknown** advise) = 0;

 protected:
  ~IDataObject() = default;
};

struct IProvideClassInfo : IUnknown {
  static constexpr IID kIid = MakeGuid("B196B283-BAB4-101A-B69C-00AA00341D07");
  virtual HRESULT GetClassInfo(ITypeInfo** info) = 0;

 protected:
  ~IProvideClassInfo() = default;
};

struct IProvideClassInfo2 : IProvideClassInfo {
  static constexpr IID kIid = MakeGuid("A6BC3AC0-DBAA-11CE-9DE3-00AA004BB851");
  // `kind` selects which GUID is wanted, such as the default event interface, sparing the caller a
  // walk through the type information.
  virtual HRESULT GetGUID(DWORD kind, GUID* guid) = 0;

 protected:
  ~IProvideClassInfo2() = default;
};

// The sink of property changes a control's second connection point serves.
struct IPropertyNotifySink : IUnknown {
  static constexpr IID kIid = MakeGuid("9BFBBC02-EFF1-101A-84ED-00AA00341D07");
  // Comes after the change, whereas OnRequestEdit comes before it and can refuse with S_FALSE.
  virtual HRESULT OnChanged(DISPID id) = 0;
  virtual HRESULT OnRequestEdit(DISPID id) = 0;

 protected:
  ~IPropertyNotifySink() = default;
};

}  // namespace win

#endif  // PLATFORM_UI_OLE_INTERFACES_H_
