// Combo boxes: the drop-down list ("ComboBox") and the extended combo box ("ComboBoxEx32"), whose
// items carry an image, a selected image and a parameter beside their text, with Win32's
// messages, structures and notifications (ANSI forms). CBN_* notifications reach the parent as
// WM_COMMAND, CBEN_* ones as WM_NOTIFY.
#ifndef PLATFORM_UI_COMBO_BOX_H_
#define PLATFORM_UI_COMBO_BOX_H_

#include "platform/ui/common_controls.h"
#include "platform/win/message.h"
#include "platform/win/types.h"

namespace win {

inline constexpr char WC_COMBOBOX[] = "ComboBox";
inline constexpr char WC_COMBOBOXEX[] = "ComboBoxEx32";

inline constexpr DWORD CBS_SIMPLE = 0x0001;
inline constexpr DWORD CBS_DROPDOWN = 0x0002;
inline constexpr DWORD CBS_DROPDOWNLIST = 0x0003;
// The three kinds are values, not flags: CBS_DROPDOWNLIST (3) contains the bits of both others, so
// mask the style with this and compare the result instead of testing single bits.
inline constexpr DWORD CBS_TYPEMASK = 0x000F;
inline constexpr DWORD CBS_SORT = 0x0100;

// Comes back as a message result, so compare it as a signed number.
inline constexpr int CB_ERR = -1;
inline constexpr UINT CB_ADDSTRING = 0x0143;
inline constexpr UINT CB_DELETESTRING = 0x0144;
inline constexpr UINT CB_GETCOUNT = 0x0146;
inline constexpr UINT CB_GETCURSEL = 0x0147;
inline constexpr UINT CB_GETLBTEXT = 0x0148;
inline constexpr UINT CB_GETLBTEXTLEN = 0x0149;
inline constexpr UINT CB_INSERTSTRING = 0x014A;
inline constexpr UINT CB_RESETCONTENT = 0x014B;
inline constexpr UINT CB_FINDSTRING = 0x014C;
inline constexpr UINT CB_SETCURSEL = 0x014E;
inline constexpr UINT CB_SHOWDROPDOWN = 0x014F;
inline constexpr UINT CB_GETITEMDATA = 0x0150;
inline constexpr UINT CB_SETITEMDATA = 0x0151;
inline constexpr UINT CB_GETDROPPEDSTATE = 0x0157;
inline constexpr UINT CB_FINDSTRINGEXACT = 0x0158;

// Sent in the high word of WM_COMMAND's wParam, with the control's id in the low word.
inline constexpr WORD CBN_SELCHANGE = 1;
inline constexpr WORD CBN_SETFOCUS = 3;
inline constexpr WORD CBN_KILLFOCUS = 4;
inline constexpr WORD CBN_DROPDOWN = 7;
inline constexpr WORD CBN_CLOSEUP = 8;

inline constexpr UINT CCM_SETUNICODEFORMAT = 0x2005;
inline constexpr UINT CCM_GETUNICODEFORMAT = 0x2006;

// Numbers from WM_USER up belong to the window class, so these mean something else, or nothing, to
// a window that is not a "ComboBoxEx32".
inline constexpr UINT CBEM_INSERTITEM = WM_USER + 1;
inline constexpr UINT CBEM_SETIMAGELIST = WM_USER + 2;
inline constexpr UINT CBEM_GETIMAGELIST = WM_USER + 3;
inline constexpr UINT CBEM_GETITEM = WM_USER + 4;
inline constexpr UINT CBEM_SETITEM = WM_USER + 5;
// The same number as CB_DELETESTRING, so one switch cannot have a case for both.
inline constexpr UINT CBEM_DELETEITEM = CB_DELETESTRING;
inline constexpr UINT CBEM_GETCOMBOCONTROL = WM_USER + 6;
inline constexpr UINT CBEM_GETEXTENDEDSTYLE = WM_USER + 9;
inline constexpr UINT CBEM_SETEXTENDEDSTYLE = WM_USER + 14;

inline constexpr DWORD CBES_EX_NOEDITIMAGE = 0x0001;
inline constexpr DWORD CBES_EX_NOEDITIMAGEINDENT = 0x0002;

// Bits of COMBOBOXEXITEM::mask, combined with |: text and image together are 0x0003.
inline constexpr UINT CBEIF_TEXT = 0x0001;
inline constexpr UINT CBEIF_IMAGE = 0x0002;
inline constexpr UINT CBEIF_SELECTEDIMAGE = 0x0004;
inline constexpr UINT CBEIF_OVERLAY = 0x0008;
inline constexpr UINT CBEIF_INDENT = 0x0010;
inline constexpr UINT CBEIF_LPARAM = 0x0020;

// `mask` says which of the fields count, both when an item is set and when it is asked for; the
// others are to be left alone.
struct COMBOBOXEXITEM {
  UINT mask;
  INT_PTR iItem;
  // The caller's memory. When text is asked for, this is the buffer to fill and cchTextMax its
  // size.
  char* pszText;
  int cchTextMax;
  int iImage;
  int iSelectedImage;
  int iOverlay;
  int iIndent;
  LPARAM lParam;
};

// Wraps to 0xFFFFFCE0 as an unsigned number; the codes below count down from there,
// CBEN_INSERTITEM being 0xFFFFFCDF.
inline constexpr UINT CBEN_FIRST = static_cast<UINT>(-800);
inline constexpr UINT CBEN_INSERTITEM = CBEN_FIRST - 1;
inline constexpr UINT CBEN_DELETEITEM = CBEN_FIRST - 2;

struct NMCOMBOBOXEX {
  // Must stay first: WM_NOTIFY hands over an NMHDR pointer, which the parent casts to this
  // structure once it knows the code.
  NMHDR hdr;
  COMBOBOXEXITEM ceItem;
};

}  // namespace win

#endif  // PLATFORM_UI_COMBO_BOX_H_
