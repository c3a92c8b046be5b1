// Image lists: numbered pictures of one size, with the stream form (our own, self-consistent:
// only this system writes and reads it) that archives keep:
//   "VIL1", WORD width, WORD height, DWORD flags, DWORD grow count, DWORD image count, then per
//   image width x height pixels of 4 bytes (blue, green, red, alpha), rows from the top.
#ifndef PLATFORM_UI_IMAGE_LIST_H_
#define PLATFORM_UI_IMAGE_LIST_H_

#include "platform/mfc/object.h"
#include "platform/ui/gdi.h"
#include "platform/win/types.h"

namespace mfc {
class CArchive;
class CBitmap;
class CDC;
}  // namespace mfc

namespace win {

struct HIMAGELIST__;
using HIMAGELIST = HIMAGELIST__*;

inline constexpr UINT ILC_MASK = 0x0001;
inline constexpr UINT ILC_COLOR = 0x0000;
inline constexpr UINT ILC_COLOR4 = 0x0004;
inline constexpr UINT ILC_COLOR8 = 0x0008;
inline constexpr UINT ILC_COLOR16 = 0x0010;
inline constexpr UINT ILC_COLOR24 = 0x0018;
inline constexpr UINT ILC_COLOR32 = 0x0020;
inline constexpr UINT ILD_NORMAL = 0x0000;
inline constexpr UINT ILD_TRANSPARENT = 0x0001;
// Draws the mask alone: black where the image is opaque, the target left as it was elsewhere.
inline constexpr UINT ILD_MASK = 0x0010;

HIMAGELIST ImageList_Create(int width, int height, UINT flags, int initial, int grow);
BOOL ImageList_Destroy(HIMAGELIST list);
int ImageList_GetImageCount(HIMAGELIST list);
BOOL ImageList_GetIconSize(HIMAGELIST list, int* width, int* height);
// Replaces image `index`, or appends with -1; the image's index, or -1.
int ImageList_ReplaceIcon(HIMAGELIST list, int index, HICON icon);
inline int ImageList_AddIcon(HIMAGELIST list, HICON icon) {
  return ImageList_ReplaceIcon(list, -1, icon);
}
// Appends the bitmap cut into images of the list's width; the mask's white pixels (or, for
// AddMasked, the pixels of `mask_color`) become transparent. The first new index, or -1.
int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask);
int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF mask_color);
// Image `index` becomes the first image of the bitmap, masked as ImageList_Add masks it.
BOOL ImageList_Replace(HIMAGELIST list, int index, HBITMAP image, HBITMAP mask);
// Grows the list with blank (transparent) images, or drops the last ones.
BOOL ImageList_SetImageCount(HIMAGELIST list, UINT count);
BOOL ImageList_Remove(HIMAGELIST list, int index);
BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style);
// A new icon of image `index`, or null.
HICON ImageList_GetIcon(HIMAGELIST list, int index, UINT flags);
// The stream form above. Read answers null for bytes that are not one (too short bytes raise
// the archive's end-of-file exception).
BOOL ImageList_Write(HIMAGELIST list, mfc::CArchive& archive);
HIMAGELIST ImageList_Read(mfc::CArchive& archive);

}  // namespace win

namespace mfc {

class CImageList : public CObject {
  DECLARE_DYNAMIC(CImageList)

 public:
  CImageList() = default;
  ~CImageList() override;
  CImageList(const CImageList&) = delete;
  CImageList& operator=(const CImageList&) = delete;

  bool Create(int width, int height, win::UINT flags, int initial, int grow);
  bool DeleteImageList();
  bool Attach(win::HIMAGELIST list);
  win::HIMAGELIST Detach();
  win::HIMAGELIST GetSafeHandle() const { return m_hImageList; }
  operator win::HIMAGELIST() const { return m_hImageList; }

  int GetImageCount() const;
  int Add(win::HICON icon);
  int Add(CBitmap* image, CBitmap* mask);
  int Add(CBitmap* image, win::COLORREF mask_color);
  int Replace(int index, win::HICON icon);
  bool Replace(int index, CBitmap* image, CBitmap* mask);
  bool SetImageCount(win::UINT count);
  bool Remove(int index);
  bool Draw(CDC* dc, int index, win::POINT at, win::UINT style);
  win::HICON ExtractIcon(int index);

  // The list in its stream form; Read replaces the list (false for bytes that are not one).
  bool Write(CArchive* archive);
  bool Read(CArchive* archive);

  win::HIMAGELIST m_hImageList = nullptr;
};

// A CImageList over a list handle that the caller does not own, valid until the next call on the
// same thread (as MFC's temporary objects); null for a null handle.
CImageList* TemporaryImageList(win::HIMAGELIST list);

}  // namespace mfc

#endif  // PLATFORM_UI_IMAGE_LIST_H_
