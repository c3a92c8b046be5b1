// The classes over the standard controls of a dialog: CStatic, CButton and CEdit.
#ifndef PLATFORM_UI_STANDARD_CONTROLS_H_
#define PLATFORM_UI_STANDARD_CONTROLS_H_

#include "platform/ui/wnd.h"

namespace mfc {

class CStatic : public CWnd {
  DECLARE_DYNAMIC(CStatic)
};

class CButton : public CWnd {
  DECLARE_DYNAMIC(CButton)

 public:
  int GetCheck() const;
  void SetCheck(int check);
};

class CEdit : public CWnd {
  DECLARE_DYNAMIC(CEdit)

 public:
  // EM_LIMITTEXT: typing past `count` characters is refused with EN_MAXTEXT (0: the default).
  void SetLimitText(win::UINT count);
  win::UINT GetLimitText() const;
};

}  // namespace mfc

#endif  // PLATFORM_UI_STANDARD_CONTROLS_H_
