// The common part of the windows that host the XML-driven tree and list controls in the wizard's
// dialogs: the hosted control's ITalvoraXML, its translator, the passing of request texts and the
// reading of counts, and the control site kept in step with the window. A host is attached to
// the control of a dialog template (DDX_Control) or creates its control itself; it keeps no
// interface of the control between calls. UI thread only.
#ifndef WIZARD_UI_TALVORA_AX_CONTROL_H_
#define WIZARD_UI_TALVORA_AX_CONTROL_H_

#include <string>

#include "platform/com/com_ptr.h"
#include "platform/com/guid.h"
#include "platform/ui/wnd.h"

struct ITalvoraXML;

class TalvoraAXControl : public mfc::CWnd {
 public:
  ~TalvoraAXControl() override;

  // Places the control of the host's class in `parent`.
  bool Create(const char* window_name,
              win::DWORD style,
              const win::RECT& rect,
              mfc::CWnd* parent,
              win::UINT id);
  // As above, the control loading its saved state from `persist` (`storage`: kept as a
  // structured storage) and made for `licence_key` when its class is licensed.
  bool Create(const char* window_name,
              win::DWORD style,
              const win::RECT& rect,
              mfc::CWnd* parent,
              win::UINT id,
              mfc::CFile* persist,
              bool storage,
              const char16_t* licence_key);

  // The control's ITalvoraXML; null when it offers none.
  win::ComPtr<ITalvoraXML> GetXMLInterface() const;
  // The control's translator; null when there is none or it cannot be asked.
  win::ComPtr<ITalvoraXML> GetTranslator() const;
  // Null detaches the control from the engine.
  void SetTranslator(ITalvoraXML* translator);
  // The first call gives the control's window the control id its site holds. True.
  bool SyncControlId();
  // Hands the request to the control with the receiver; true when the control took it.
  bool ProcessXML(const std::string& request, ITalvoraXML* receiver);

 protected:
  explicit TalvoraAXControl(const win::CLSID& clsid);

  // Sends a count request and reads the reply's count; 0 on any failure.
  int Count(const std::string& request);

  win::LRESULT WindowProc(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) override;

 private:
  const win::CLSID& clsid_;
  bool id_synchronized_ = false;
};

#endif  // WIZARD_UI_TALVORA_AX_CONTROL_H_
