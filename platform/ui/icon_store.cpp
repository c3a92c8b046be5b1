/*
 * Keeps the icon handles that the layer makes, and turns icon handles into pictures. A made icon's
 * handle is the address of its IconObject, which is looked up in a map before it is used, so an
 * unknown handle is simply not found. IconImage tries the made icons, then the cache of decoded
 * resource icons, and last decodes the resource's image and caches it. One mutex guards both maps.
 */
#include <QPainter>
#include <map>
#include <memory>
#include <mutex>
#include <span>

#include "platform/ui/icon_image.h"
#include "platform/ui/icons.h"
#include "platform/win/error.h"

namespace ui {
namespace {

struct IconObject {
  QImage image;
  bool shared = false;
};

struct IconStore {
  std::mutex lock;
  std::map<const IconObject*, std::unique_ptr<IconObject>> icons;
  std::map<std::pair<const void*, int>, QImage> decoded;  // resource icons by handle and size
};

IconStore& Store() {
  static auto* store = new IconStore;
  return *store;
}

// A size of 0 or less keeps the picture's own size; otherwise a 48x32 picture asked for at 16
// comes out as 16x16, stretched rather than padded.
QImage Fit(const QImage& image, int size) {
  if (image.isNull() || size <= 0 || (image.width() == size && image.height() == size))
    return image;
  return image.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
      .convertToFormat(QImage::Format_ARGB32);
}

win::HICON Register(QImage image, bool shared) {
  auto object = std::make_unique<IconObject>();
  object->image = std::move(image);
  object->shared = shared;
  IconStore& store = Store();
  std::lock_guard guard(store.lock);
  auto* handle = object.get();
  store.icons[handle] = std::move(object);
  return reinterpret_cast<win::HICON>(const_cast<IconObject*>(handle));
}

// The standard icons, made once and shared, as LoadIcon(nullptr, IDI_...) gives them.
win::HICON StandardIconHandle(win::WORD id) {
  static std::mutex lock;
  static auto* handles = new std::map<win::WORD, win::HICON>;
  // Held over Register, which takes the store's lock: this lock comes first, then the store's.
  std::lock_guard guard(lock);
  if (auto found = handles->find(id); found != handles->end())
    return found->second;
  QImage image = StandardIcon(id, 32);
  if (image.isNull())
    return nullptr;
  return (*handles)[id] = Register(std::move(image), true);
}

// The initializer runs for its side effect, making StandardIconHandle the source of standard icons
// during static initialization.
[[maybe_unused]] const bool standard_icons_set =
    (win::SetStandardIconSource(StandardIconHandle), true);

}  // namespace

QImage IconImage(win::HICON icon, int size) {
  IconStore& store = Store();
  {
    std::lock_guard guard(store.lock);
    auto found = store.icons.find(reinterpret_cast<const IconObject*>(icon));
    if (found != store.icons.end())
      return Fit(found->second->image, size);
    auto decoded = store.decoded.find({icon, size});
    if (decoded != store.decoded.end())
      return decoded->second;
  }
  win::UINT type = 0;
  std::span<const win::BYTE> png;
  if (!icon || !win::ImageOf(icon, &type, &png) || type == win::IMAGE_BITMAP)
    return {};
  // Decoded outside the lock; two threads may both do it, and the later result replaces the
  // earlier one.
  QImage image = Fit(QImage::fromData(png.data(), static_cast<int>(png.size()))
                         .convertToFormat(QImage::Format_ARGB32),
                     size);
  std::lock_guard guard(store.lock);
  return store.decoded[{icon, size}] = image;
}

win::HICON MakeIcon(const QImage& image) {
  return Register(image.convertToFormat(QImage::Format_ARGB32), false);
}

}  // namespace ui

namespace win {

BOOL DestroyIcon(HICON icon) {
  auto& store = ui::Store();
  std::lock_guard guard(store.lock);
  auto found = store.icons.find(reinterpret_cast<const ui::IconObject*>(icon));
  if (found == store.icons.end()) {
    // Icons of resource libraries are shared: destroying one does nothing.
    UINT type = 0;
    std::span<const BYTE> png;
    if (icon && ImageOf(icon, &type, &png))
      return TRUE;
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // A shared icon is left in place and still reports success, since StandardIconHandle goes on
  // handing out the same handle.
  if (!found->second->shared)
    store.icons.erase(found);
  return TRUE;
}

HICON CopyIcon(HICON icon) {
  QImage image = ui::IconImage(icon, 0);
  if (image.isNull()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return ui::MakeIcon(image);
}

}  // namespace win
