/*
 * Turns control events into IDispatch calls on each sink of a connection point. The arguments are
 * built as VARIANTs for each sink, passed to Invoke and freed here afterwards, since the caller of
 * Invoke owns them. Only the edit event carries an answer back, through a string passed by
 * reference.
 */
#include "controls/module/control_events_proxy.h"

#include "controls/module/talvora_controls_interfaces.h"
#include "platform/com/bstr.h"
#include "platform/com/variant.h"

namespace {

// A VT_BSTR argument that owns its text.
void SetText(win::VARIANT* argument, const std::string& text) {
  win::VariantInit(argument);
  argument->vt = win::VT_BSTR;
  argument->bstrVal = win::AnsiToBstr(text);
}

void SetLong(win::VARIANT* argument, long value) {
  win::VariantInit(argument);
  argument->vt = win::VT_I4;
  argument->lVal = static_cast<win::LONG>(value);
}

// The HRESULT is not looked at and no return value or exception details are requested, so a sink
// that reports an error does not keep the next one from being called.
void Invoke(win::IDispatch* sink, win::DISPID id, win::VARIANT* arguments, win::UINT count) {
  win::DISPPARAMS params{arguments, nullptr, count, 0};
  sink->Invoke(id, win::GUID_NULL, win::LOCALE_USER_DEFAULT, win::DISPATCH_METHOD, &params, nullptr,
               nullptr, nullptr);
}

void Clear(win::VARIANT* arguments, win::UINT count) {
  for (win::UINT i = 0; i < count; ++i)
    win::VariantClear(&arguments[i]);
}

}  // namespace

std::optional<std::string> CProxy_ITalvoraControlEvents::Fire_EditEvent(
    const std::string& request,
    const std::string& edit_element) {
  std::optional<std::string> changed;
  point_.ForEachSink<win::IDispatch>([&](win::IDispatch* sink) {
    // ForEachSink goes on through the remaining sinks, so they are skipped here once an answer
    // exists.
    if (changed)
      return;
    win::BSTR answer = nullptr;
    win::VARIANT arguments[3];
    win::VariantInit(&arguments[0]);
    // The sink writes its text straight into `answer`, which starts as null so that an untouched
    // argument is recognised.
    arguments[0].vt = win::VT_BYREF | win::VT_BSTR;
    arguments[0].pbstrVal = &answer;
    SetText(&arguments[1], edit_element);
    SetText(&arguments[2], request);
    Invoke(sink, kEditEventDispid, arguments, 3);
    // Starts at 1 because argument 0 only refers to `answer`. VariantClear would not free a string
    // passed by reference; UniqueBstr does that.
    Clear(&arguments[1], 2);
    const win::UniqueBstr owned(answer);
    // A null or empty string counts as no answer, and the next sink is asked.
    if (owned.Get() && win::SysStringLen(owned.Get()) != 0)
      changed = win::BstrToAnsi(owned.Get());
  });
  return changed;
}

void CProxy_ITalvoraControlEvents::Fire_HilitedEvent(const std::string& parent_path,
                                                     const std::string& item_name,
                                                     long flag) {
  FireItemFlag(kHilitedEventDispid, parent_path, item_name, flag);
}

void CProxy_ITalvoraControlEvents::Fire_SelectedEvent(const std::string& parent_path,
                                                      const std::string& item_name,
                                                      long flag) {
  FireItemFlag(kSelectedEventDispid, parent_path, item_name, flag);
}

void CProxy_ITalvoraControlEvents::FireItemFlag(win::DISPID id,
                                                const std::string& parent_path,
                                                const std::string& item_name,
                                                long flag) {
  point_.ForEachSink<win::IDispatch>([&](win::IDispatch* sink) {
    win::VARIANT arguments[3];
    SetLong(&arguments[0], flag);
    SetText(&arguments[1], item_name);
    SetText(&arguments[2], parent_path);
    Invoke(sink, id, arguments, 3);
    // Frees the two strings made by SetText; clearing the number as well does no harm.
    Clear(arguments, 3);
  });
}

void CProxy_ITalvoraControlEvents::Fire_EnumeratedEvent(const std::string& parent_path,
                                                        const std::string& item_name) {
  point_.ForEachSink<win::IDispatch>([&](win::IDispatch* sink) {
    win::VARIANT arguments[2];
    SetText(&arguments[0], item_name);
    SetText(&arguments[1], parent_path);
    Invoke(sink, kEnumeratedEventDispid, arguments, 2);
    Clear(arguments, 2);
  });
}

void CProxy_ITalvoraControlEvents::Fire_FocusEvent(long flag) {
  point_.ForEachSink<win::IDispatch>([&](win::IDispatch* sink) {
    win::VARIANT argument;
    // A VT_I4 value holds no memory of its own, so this argument needs no clearing after the call.
    SetLong(&argument, flag);
    Invoke(sink, kFocusEventDispid, &argument, 1);
  });
}
