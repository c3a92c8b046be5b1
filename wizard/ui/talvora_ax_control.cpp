/*
 * Implements what the list and tree hosts share: creating the hosted control from its CLSID,
 * reaching its XML interface and mirroring window moves in the control site. Requests go through
 * ProcessXML, which queries the interface afresh each time; Count adds a string buffer as receiver
 * and parses the text collected there. WindowProc carries position and size from the window to the
 * site, while SyncControlId carries the id from the site to the window.
 */
#include "wizard/ui/talvora_ax_control.h"

#include "platform/com/bstr.h"
#include "platform/ui/control_site.h"
#include "platform/win/message.h"
#include "platform/win/window.h"
#include "shared/request/talvora_string_buffer.h"
#include "shared/request/talvora_xml_interface.h"
#include "wizard/ui/talvora_control_requests.h"

// The class id is kept by reference, so the object passed in must outlive this host.
TalvoraAXControl::TalvoraAXControl(const win::CLSID& clsid) : clsid_(clsid) {}

TalvoraAXControl::~TalvoraAXControl() = default;

bool TalvoraAXControl::Create(const char* window_name,
                              win::DWORD style,
                              const win::RECT& rect,
                              mfc::CWnd* parent,
                              win::UINT id) {
  return CreateControl(clsid_, window_name, style, rect, parent, id);
}

bool TalvoraAXControl::Create(const char* window_name,
                              win::DWORD style,
                              const win::RECT& rect,
                              mfc::CWnd* parent,
                              win::UINT id,
                              mfc::CFile* persist,
                              bool storage,
                              const char16_t* licence_key) {
  return CreateControl(clsid_, window_name, style, rect, parent, id, persist, storage, licence_key);
}

win::ComPtr<ITalvoraXML> TalvoraAXControl::GetXMLInterface() const {
  win::ComPtr<ITalvoraXML> xml;
  // Without a hosted control the query is skipped and the pointer stays null, which callers must
  // test.
  if (win::IUnknown* control = GetControlUnknown())
    control->QueryInterface(ITalvoraXML::kIid, xml.ReleaseAndGetVoidAddressOf());
  return xml;
}

win::ComPtr<ITalvoraXML> TalvoraAXControl::GetTranslator() const {
  win::ComPtr<ITalvoraXML> translator;
  const win::ComPtr<ITalvoraXML> xml = GetXMLInterface();
  if (xml && win::FAILED(xml->get_Translator(translator.ReleaseAndGetAddressOf())))
    translator = nullptr;
  return translator;
}

void TalvoraAXControl::SetTranslator(ITalvoraXML* translator) {
  if (const win::ComPtr<ITalvoraXML> xml = GetXMLInterface())
    xml->put_Translator(translator);
}

// The window must exist at the first call: the flag is set whatever that call achieved, and later
// calls do not repeat the copy.
bool TalvoraAXControl::SyncControlId() {
  if (!id_synchronized_) {
    win::SetWindowLongPtr(m_hWnd, win::GWLP_ID,
                          static_cast<win::LONG_PTR>(ui::PlacedControlId(m_hWnd)));
    id_synchronized_ = true;
  }
  return id_synchronized_;
}

bool TalvoraAXControl::ProcessXML(const std::string& request, ITalvoraXML* receiver) {
  const win::ComPtr<ITalvoraXML> xml = GetXMLInterface();
  if (!xml)
    return false;
  // The wrapper owns the BSTR and frees it after the call, as COM leaves an input string to its
  // caller.
  const win::UniqueBstr text(win::AnsiToBstr(request));
  return win::SUCCEEDED(xml->ProcessXML(text.Get(), receiver));
}

// A result of 0 can mean either no matching items or a failed request; the caller cannot tell them
// apart.
int TalvoraAXControl::Count(const std::string& request) {
  Talvora::TalvoraStringBuffer buffer;
  const win::ComPtr<ITalvoraXML> receiver = buffer.GetReceiver();
  if (!receiver || !ProcessXML(request, receiver.Get()))
    return 0;
  // The control has answered before its ProcessXML returned.
  const win::UniqueBstr reply = buffer.GetText();
  return talvora_requests::ReadCount(win::BstrToAnsi(reply.Get()).value_or(std::string()));
}

win::LRESULT TalvoraAXControl::WindowProc(win::UINT message,
                                          win::WPARAM wparam,
                                          win::LPARAM lparam) {
  // The base class handles the message first, and its result is returned on every path; the site
  // update only follows it.
  const win::LRESULT result = CWnd::WindowProc(message, wparam, lparam);
  if (message != win::WM_MOVE && message != win::WM_SIZE)
    return result;
  win::RECT site{};
  if (!ui::GetPlacedControlRect(m_hWnd, &site))
    return result;
  if (message == win::WM_MOVE) {
    // The halves are signed: 0xFFF6 means -10, and without the cast a window left of its parent's
    // origin would land at 65526.
    const int x = static_cast<short>(win::LOWORD(lparam));
    const int y = static_cast<short>(win::HIWORD(lparam));
    // A move keeps the size: a site of (10, 20, 110, 70) moved to (5, -3) becomes (5, -3, 105,
    // 47).
    site = {x, y, x + site.right - site.left, y + site.bottom - site.top};
  } else {
    const int width = win::LOWORD(lparam);
    // A zero width (a minimised window) keeps the place the site had.
    if (width == 0)
      return result;
    site.right = site.left + width;
    site.bottom = site.top + win::HIWORD(lparam);
  }
  ui::SetPlacedControlRect(m_hWnd, site);
  return result;
}
