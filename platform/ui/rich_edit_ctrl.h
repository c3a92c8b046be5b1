// The rich edit control ("RICHEDIT"): a multi-line edit that is filled from a stream of plain
// or rich text (EM_STREAMIN; rich text shows as its text, see rtf_text.h), with the options of
// EM_SETOPTIONS; and its class CRichEditCtrl.
#ifndef PLATFORM_UI_RICH_EDIT_CTRL_H_
#define PLATFORM_UI_RICH_EDIT_CTRL_H_

#include "platform/ui/wnd.h"

namespace win {

inline constexpr char RICHEDIT_CLASS[] = "RICHEDIT";

inline constexpr UINT EM_STREAMIN = WM_USER + 73;
inline constexpr UINT EM_SETOPTIONS = WM_USER + 77;
inline constexpr UINT EM_GETOPTIONS = WM_USER + 78;

inline constexpr WPARAM SF_TEXT = 0x0001;
inline constexpr WPARAM SF_RTF = 0x0002;

inline constexpr WORD ECOOP_SET = 1;
inline constexpr WORD ECOOP_OR = 2;
inline constexpr WORD ECOOP_AND = 3;
inline constexpr WORD ECOOP_XOR = 4;

inline constexpr DWORD ECO_AUTOWORDSELECTION = 0x00000001;
inline constexpr DWORD ECO_AUTOVSCROLL = 0x00000040;
inline constexpr DWORD ECO_AUTOHSCROLL = 0x00000080;
inline constexpr DWORD ECO_NOHIDESEL = 0x00000100;
inline constexpr DWORD ECO_READONLY = 0x00000800;
inline constexpr DWORD ECO_WANTRETURN = 0x00001000;
inline constexpr DWORD ECO_SAVESEL = 0x00008000;

// Hands the control up to `count` bytes in `buffer` and sets `*read`; 0 to go on, else an error
// that ends the stream (kept in dwError).
using EDITSTREAMCALLBACK = DWORD (*)(DWORD_PTR cookie, BYTE* buffer, LONG count, LONG* read);

struct EDITSTREAM {
  DWORD_PTR dwCookie;
  DWORD dwError;
  EDITSTREAMCALLBACK pfnCallback;
};

}  // namespace win

namespace mfc {

// Makes the rich edit class known (once per process).
bool AfxInitRichEdit();

class CRichEditCtrl : public CWnd {
  DECLARE_DYNAMIC(CRichEditCtrl)

 public:
  // Replaces the content with the stream's; answers the bytes taken from the stream.
  long StreamIn(int format, win::EDITSTREAM& stream);
  // EM_SETOPTIONS with an ECOOP_ operation; answers the options now set.
  win::UINT SetOptions(win::WORD operation, win::DWORD flags);
  win::DWORD GetOptions() const;
};

}  // namespace mfc

#endif  // PLATFORM_UI_RICH_EDIT_CTRL_H_
