/*
 * Implements image lists: handles to sequences of equally sized ARGB32 pictures, with the
 * ImageList_ functions working on them and CImageList as the owning wrapper. A handle is the
 * object's address, used as a key in one map, so a handle that is not in the map finds no list.
 * Bitmaps and icons coming in are brought to the list's size with their transparency in the alpha
 * channel, so no separate mask is kept. One mutex guards the map and the lists; pictures are drawn
 * and written from copies taken under it.
 */
#include "platform/ui/image_list.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/mfc/archive.h"
#include "platform/mfc/exception.h"
#include "platform/ui/dc.h"
#include "platform/ui/gdi_objects.h"
#include "platform/ui/icon_image.h"
#include "platform/win/error.h"

namespace ui {
namespace {

constexpr char kStreamTag[4] = {'V', 'I', 'L', '1'};
constexpr int kLargestImage = 256;
constexpr win::DWORD kMostImages = 65535;

// flags and grow are only stored and streamed; the vector grows by itself. Every picture has to be
// exactly width by height pixels in ARGB32, because ImageList_Write reads its rows on that
// assumption.
struct ImageListObject {
  int width = 16;
  int height = 16;
  win::UINT flags = 0;
  int grow = 1;
  std::vector<QImage> images;  // ARGB32, the list's size
};

struct ImageListStore {
  std::mutex lock;
  std::map<const void*, std::unique_ptr<ImageListObject>> lists;
};

ImageListStore& Store() {
  static auto* store = new ImageListStore;
  return *store;
}

// The caller must hold the store's lock and keep it for as long as it uses the pointer, since
// ImageList_Destroy frees the object.
ImageListObject* Find(win::HIMAGELIST list) {
  auto found = Store().lists.find(list);
  return found == Store().lists.end() ? nullptr : found->second.get();
}

// Takes the lock itself, so it must not be called with it held: std::mutex is not recursive.
win::HIMAGELIST Add(std::unique_ptr<ImageListObject> object) {
  std::lock_guard guard(Store().lock);
  void* handle = object.get();
  Store().lists[handle] = std::move(object);
  return static_cast<win::HIMAGELIST>(handle);
}

QImage Fit(const QImage& image, const ImageListObject& list) {
  QImage fitted = image.convertToFormat(QImage::Format_ARGB32);
  if (fitted.width() != list.width || fitted.height() != list.height)
    fitted =
        fitted.scaled(list.width, list.height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  return fitted;
}

// The picture of a bitmap (through a DC of its own).
QImage BitmapPicture(win::HBITMAP bitmap) {
  {
    // A bitmap still selected into a drawing DC is read as it stands.
    std::lock_guard guard(GdiObjects().lock);
    if (BitmapObject* object = FindGdi<BitmapObject>(bitmap); object && object->selected)
      return object->image;
  }
  // A bitmap that cannot be selected leaves this null; as an image that makes the add or replace
  // fail, as a mask it makes no holes.
  QImage picture;
  win::HDC dc = win::CreateCompatibleDC(nullptr);
  win::HGDIOBJ previous = win::SelectObject(dc, bitmap);
  if (previous) {
    DrawOnDc(dc, [&](QImage& surface, const QRegion&) { picture = surface; });
    win::SelectObject(dc, previous);
  }
  win::DeleteDC(dc);
  return picture;
}

// The bitmap's picture with the mask's white pixels made transparent (which needs an alpha
// channel: RGB32 would keep them opaque).
QImage MaskedPicture(win::HBITMAP image, win::HBITMAP mask) {
  QImage picture = BitmapPicture(image).convertToFormat(QImage::Format_ARGB32);
  if (mask) {
    QImage holes = BitmapPicture(mask);
    for (int y = 0; y < std::min(picture.height(), holes.height()); ++y)
      for (int x = 0; x < std::min(picture.width(), holes.width()); ++x)
        if ((holes.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF)
          picture.setPixel(x, y, 0);
  }
  return picture;
}

// Cuts a strip into images from the left and returns the index of the first. For a 16-pixel list a
// strip 50 wide gives images at 0, 16 and 32; the last 2 columns are dropped. A strip narrower
// than one image is refused with -1.
int AddStrip(win::HIMAGELIST handle, const QImage& strip) {
  std::lock_guard guard(Store().lock);
  ImageListObject* list = Find(handle);
  if (!list || strip.isNull() || strip.width() < list->width)
    return -1;
  int first = static_cast<int>(list->images.size());
  // copy() gives the full cell even past the strip's lower edge, with transparent pixels there, so
  // a short strip is padded and a tall one cut, not scaled.
  for (int x = 0; x + list->width <= strip.width(); x += list->width)
    list->images.push_back(Fit(strip.copy(x, 0, list->width, list->height), *list));
  return first;
}

}  // namespace
}  // namespace ui

namespace win {

HIMAGELIST ImageList_Create(int width, int height, UINT flags, int initial, int grow) {
  if (width <= 0 || height <= 0 || width > ui::kLargestImage || height > ui::kLargestImage ||
      initial < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto list = std::make_unique<ui::ImageListObject>();
  list->width = width;
  list->height = height;
  list->flags = flags;
  list->grow = std::max(grow, 1);
  list->images.reserve(static_cast<std::size_t>(initial));
  return ui::Add(std::move(list));
}

BOOL ImageList_Destroy(HIMAGELIST list) {
  std::lock_guard guard(ui::Store().lock);
  return ui::Store().lists.erase(list) ? TRUE : FALSE;
}

int ImageList_GetImageCount(HIMAGELIST list) {
  std::lock_guard guard(ui::Store().lock);
  ui::ImageListObject* object = ui::Find(list);
  return object ? static_cast<int>(object->images.size()) : 0;
}

BOOL ImageList_GetIconSize(HIMAGELIST list, int* width, int* height) {
  std::lock_guard guard(ui::Store().lock);
  ui::ImageListObject* object = ui::Find(list);
  if (!object || !width || !height)
    return FALSE;
  *width = object->width;
  *height = object->height;
  return TRUE;
}

int ImageList_ReplaceIcon(HIMAGELIST list, int index, HICON icon) {
  std::lock_guard guard(ui::Store().lock);
  ui::ImageListObject* object = ui::Find(list);
  if (!object)
    return -1;
  // IconImage takes the icon store's lock while the list's lock is held, so keep that order: list
  // first, icon store second. It is asked for a square picture, which Fit then brings to the
  // height: for a 32x16 list, 32x32 becomes 32x16.
  QImage picture = ui::IconImage(icon, object->width);
  if (picture.isNull() || index < -1 || index >= static_cast<int>(object->images.size()))
    return -1;
  if (index == -1) {
    object->images.push_back(ui::Fit(picture, *object));
    return static_cast<int>(object->images.size()) - 1;
  }
  object->images[static_cast<std::size_t>(index)] = ui::Fit(picture, *object);
  return index;
}

int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask) {
  return ui::AddStrip(list, ui::MaskedPicture(image, mask));
}

BOOL ImageList_Replace(HIMAGELIST list, int index, HBITMAP image, HBITMAP mask) {
  QImage picture = ui::MaskedPicture(image, mask);
  std::lock_guard guard(ui::Store().lock);
  ui::ImageListObject* object = ui::Find(list);
  if (!object || picture.isNull() || index < 0 || index >= static_cast<int>(object->images.size()))
    return FALSE;
  // Unlike the strip of ImageList_Add, a smaller bitmap is stretched here: for a 16x16 list an 8x8
  // one is scaled up, while of a 32x16 one the left 16 columns are taken.
  object->images[static_cast<std::size_t>(index)] =
      ui::Fit(picture.copy(0, 0, std::min(picture.width(), object->width),
                           std::min(picture.height(), object->height)),
              *object);
  return TRUE;
}

BOOL ImageList_SetImageCount(HIMAGELIST list, UINT count) {
  std::lock_guard guard(ui::Store().lock);
  ui::ImageListObject* object = ui::Find(list);
  if (!object || count > ui::kMostImages)
    return FALSE;
  // New places get fully transparent images, which ImageList_Replace can fill later; going from 5
  // to 3 drops the last two.
  QImage blank(object->width, object->height, QImage::Format_ARGB32);
  blank.fill(0);
  object->images.resize(count, blank);
  return TRUE;
}

int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF mask_color) {
  QImage picture = ui::BitmapPicture(image).convertToFormat(QImage::Format_ARGB32);
  // A COLORREF holds red in its lowest byte, a QRgb blue: 0x00C08040 becomes 0xFF4080C0. qRgb sets
  // alpha to 255, so only fully opaque pixels of that colour match.
  QRgb hole = qRgb(GetRValue(mask_color), GetGValue(mask_color), GetBValue(mask_color));
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      if (picture.pixel(x, y) == hole)
        picture.setPixel(x, y, 0);
  return ui::AddStrip(list, picture);
}

BOOL ImageList_Remove(HIMAGELIST list, int index) {
  std::lock_guard guard(ui::Store().lock);
  ui::ImageListObject* object = ui::Find(list);
  if (!object || index < -1 || index >= static_cast<int>(object->images.size()))
    return FALSE;
  if (index == -1)
    object->images.clear();
  else
    object->images.erase(object->images.begin() + index);
  return TRUE;
}

BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style) {
  QImage picture;
  {
    std::lock_guard guard(ui::Store().lock);
    ui::ImageListObject* object = ui::Find(list);
    if (!object || index < 0 || index >= static_cast<int>(object->images.size()))
      return FALSE;
    // The copy shares its pixels with the list; the scanLine call below detaches it, so the mask
    // is made without changing the stored image.
    picture = object->images[static_cast<std::size_t>(index)];
  }
  // ILD_MASK draws the shape in black: alpha 128 and up turns opaque, 127 and below transparent.
  // No other style bit is looked at.
  if (style & ILD_MASK) {
    for (int row = 0; row < picture.height(); ++row) {
      auto* pixels = reinterpret_cast<QRgb*>(picture.scanLine(row));
      for (int column = 0; column < picture.width(); ++column)
        pixels[column] = qAlpha(pixels[column]) >= 128 ? qRgba(0, 0, 0, 255) : qRgba(0, 0, 0, 0);
    }
  }
  return ui::DrawPicture(dc, x, y, picture) ? TRUE : FALSE;
}

HICON ImageList_GetIcon(HIMAGELIST list, int index, UINT) {
  std::lock_guard guard(ui::Store().lock);
  ui::ImageListObject* object = ui::Find(list);
  if (!object || index < 0 || index >= static_cast<int>(object->images.size()))
    return nullptr;
  // A new, unshared icon that the caller has to free with DestroyIcon.
  return ui::MakeIcon(object->images[static_cast<std::size_t>(index)]);
}

BOOL ImageList_Write(HIMAGELIST list, mfc::CArchive& archive) {
  std::vector<QImage> images;
  ui::ImageListObject header;
  {
    std::lock_guard guard(ui::Store().lock);
    ui::ImageListObject* object = ui::Find(list);
    if (!object)
      return FALSE;
    header = *object;
  }
  archive.Write(ui::kStreamTag, sizeof ui::kStreamTag);
  archive << static_cast<WORD>(header.width) << static_cast<WORD>(header.height)
          << static_cast<DWORD>(header.flags) << static_cast<DWORD>(header.grow)
          << static_cast<DWORD>(header.images.size());
  // Rows go out top to bottom, each pixel as blue, green, red, alpha bytes, whatever the machine's
  // byte order; a row 16 pixels wide is 64 bytes. ImageList_Read relies on this layout.
  std::vector<BYTE> pixels(static_cast<std::size_t>(header.width) * 4);
  for (const QImage& image : header.images) {
    for (int y = 0; y < header.height; ++y) {
      const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
      for (int x = 0; x < header.width; ++x) {
        pixels[x * 4] = static_cast<BYTE>(qBlue(line[x]));
        pixels[x * 4 + 1] = static_cast<BYTE>(qGreen(line[x]));
        pixels[x * 4 + 2] = static_cast<BYTE>(qRed(line[x]));
        pixels[x * 4 + 3] = static_cast<BYTE>(qAlpha(line[x]));
      }
      archive.Write(pixels.data(), static_cast<UINT>(pixels.size()));
    }
  }
  return TRUE;
}

// Answers null for a wrong tag or an out-of-range header, but throws when the pixels end early.
// The list is registered only after the last image, so a failed read leaves no handle behind.
HIMAGELIST ImageList_Read(mfc::CArchive& archive) {
  char tag[4] = {};
  WORD width = 0, height = 0;
  DWORD flags = 0, grow = 0, count = 0;
  if (archive.Read(tag, sizeof tag) != sizeof tag || std::memcmp(tag, ui::kStreamTag, 4) != 0)
    return nullptr;
  archive >> width >> height >> flags >> grow >> count;
  // Checked before anything is allocated from these numbers; the bound on grow also keeps its cast
  // to int in range.
  if (width == 0 || height == 0 || width > ui::kLargestImage || height > ui::kLargestImage ||
      count > ui::kMostImages || grow > ui::kMostImages)
    return nullptr;
  auto list = std::make_unique<ui::ImageListObject>();
  list->width = width;
  list->height = height;
  list->flags = flags;
  list->grow = static_cast<int>(std::max<DWORD>(grow, 1));
  std::vector<BYTE> pixels(static_cast<std::size_t>(width) * 4);
  for (DWORD i = 0; i < count; ++i) {
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
      if (archive.Read(pixels.data(), static_cast<UINT>(pixels.size())) != pixels.size())
        mfc::AfxThrowArchiveException(mfc::CArchiveException::endOfFile);
      auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = 0; x < width; ++x)
        line[x] = qRgba(pixels[x * 4 + 2], pixels[x * 4 + 1], pixels[x * 4], pixels[x * 4 + 3]);
    }
    list->images.push_back(std::move(image));
  }
  return ui::Add(std::move(list));
}

}  // namespace win

namespace mfc {

IMPLEMENT_DYNAMIC(CImageList, CObject)

CImageList::~CImageList() {
  DeleteImageList();
}

bool CImageList::Create(int width, int height, win::UINT flags, int initial, int grow) {
  return Attach(win::ImageList_Create(width, height, flags, initial, grow));
}

bool CImageList::DeleteImageList() {
  if (!m_hImageList)
    return false;
  return win::ImageList_Destroy(Detach()) != 0;
}

// Takes ownership, and refuses while a list is already held, whose handle would otherwise be lost.
bool CImageList::Attach(win::HIMAGELIST list) {
  if (!list || m_hImageList)
    return false;
  m_hImageList = list;
  return true;
}

win::HIMAGELIST CImageList::Detach() {
  return std::exchange(m_hImageList, nullptr);
}

int CImageList::GetImageCount() const {
  return win::ImageList_GetImageCount(m_hImageList);
}

int CImageList::Add(win::HICON icon) {
  return win::ImageList_AddIcon(m_hImageList, icon);
}

int CImageList::Add(CBitmap* image, CBitmap* mask) {
  return win::ImageList_Add(m_hImageList, image ? static_cast<win::HBITMAP>(*image) : nullptr,
                            mask ? static_cast<win::HBITMAP>(*mask) : nullptr);
}

int CImageList::Add(CBitmap* image, win::COLORREF mask_color) {
  return win::ImageList_AddMasked(m_hImageList, image ? static_cast<win::HBITMAP>(*image) : nullptr,
                                  mask_color);
}

int CImageList::Replace(int index, win::HICON icon) {
  return win::ImageList_ReplaceIcon(m_hImageList, index, icon);
}

bool CImageList::Replace(int index, CBitmap* image, CBitmap* mask) {
  return win::ImageList_Replace(m_hImageList, index,
                                image ? static_cast<win::HBITMAP>(*image) : nullptr,
                                mask ? static_cast<win::HBITMAP>(*mask) : nullptr) != 0;
}

bool CImageList::SetImageCount(win::UINT count) {
  return win::ImageList_SetImageCount(m_hImageList, count) != 0;
}

bool CImageList::Remove(int index) {
  return win::ImageList_Remove(m_hImageList, index) != 0;
}

bool CImageList::Draw(CDC* dc, int index, win::POINT at, win::UINT style) {
  return dc && win::ImageList_Draw(m_hImageList, index, dc->m_hDC, at.x, at.y, style) != 0;
}

win::HICON CImageList::ExtractIcon(int index) {
  return win::ImageList_GetIcon(m_hImageList, index, 0);
}

bool CImageList::Write(CArchive* archive) {
  return archive && win::ImageList_Write(m_hImageList, *archive) != 0;
}

bool CImageList::Read(CArchive* archive) {
  // Read in full before the old list goes, so a failure or an exception keeps it. DeleteImageList
  // has to come before Attach, which refuses while a list is held.
  win::HIMAGELIST list = archive ? win::ImageList_Read(*archive) : nullptr;
  if (!list)
    return false;
  DeleteImageList();
  return Attach(list);
}

// One wrapper per thread, reused: the next call on the thread points the earlier result at another
// list, so callers must not keep it. Detach lets go of the former list without destroying it, and
// the wrapper is never deleted here, so its destructor does not destroy a list it only borrows.
CImageList* TemporaryImageList(win::HIMAGELIST list) {
  if (!list)
    return nullptr;
  static thread_local auto* temporary = new CImageList;
  temporary->Detach();
  temporary->Attach(list);
  return temporary;
}

}  // namespace mfc
