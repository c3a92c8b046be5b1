#include "platform/res/image.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>

#include "platform/res/resource.h"
#include "platform/win/error.h"

namespace win {
namespace {

struct Image {
  UINT type;
  std::span<const BYTE> png;
};

struct ImageCache {
  std::mutex lock;
  // By module, kind and resource entry.
  std::map<std::tuple<HMODULE, UINT, HRSRC>, std::unique_ptr<Image>> images;
  std::map<const Image*, const Image*> known;
};

ImageCache& Cache() {
  static ImageCache* cache = new ImageCache;
  return *cache;
}

HANDLE Load(HINSTANCE instance, const char* name, UINT type) {
  const char* resource_type = type == IMAGE_BITMAP ? RT_BITMAP
                              : type == IMAGE_ICON ? RT_ICON
                                                   : RT_CURSOR;
  if (type > IMAGE_CURSOR) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HRSRC resource = FindResource(instance, name, resource_type);
  if (!resource)
    return nullptr;
  const auto* data = static_cast<const BYTE*>(LockResource(LoadResource(instance, resource)));
  ImageCache& cache = Cache();
  std::lock_guard guard(cache.lock);
  auto& slot = cache.images[{instance, type, resource}];
  if (!slot || slot->png.data() != data) {
    if (slot)
      cache.known.erase(slot.get());
    slot = std::make_unique<Image>(Image{type, {data, SizeofResource(instance, resource)}});
    cache.known[slot.get()] = slot.get();
  }
  return slot.get();
}

std::atomic<StandardIconSource> standard_icons{nullptr};

}  // namespace

void SetStandardIconSource(StandardIconSource source) {
  standard_icons = source;
}

HBITMAP LoadBitmap(HINSTANCE instance, const char* name) {
  return static_cast<HBITMAP>(Load(instance, name, IMAGE_BITMAP));
}

HICON LoadIcon(HINSTANCE instance, const char* name) {
  if (StandardIconSource source = standard_icons; !instance && IS_INTRESOURCE(name) && source) {
    if (HICON icon = source(static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name))))
      return icon;
  }
  return static_cast<HICON>(Load(instance, name, IMAGE_ICON));
}

HCURSOR LoadCursor(HINSTANCE instance, const char* name) {
  if (!instance && IS_INTRESOURCE(name)) {
    ImageCache& cache = Cache();
    std::lock_guard guard(cache.lock);
    auto& slot =
        cache.images[{nullptr, IMAGE_CURSOR, reinterpret_cast<HRSRC>(const_cast<char*>(name))}];
    if (!slot)
      slot = std::make_unique<Image>(Image{IMAGE_CURSOR, {}});
    return static_cast<HCURSOR>(static_cast<HANDLE>(slot.get()));
  }
  return static_cast<HCURSOR>(Load(instance, name, IMAGE_CURSOR));
}

HANDLE LoadImage(HINSTANCE instance, const char* name, UINT type, int, int, UINT) {
  return type == IMAGE_ICON ? LoadIcon(instance, name) : Load(instance, name, type);
}

bool ImageOf(HANDLE image, UINT* type, std::span<const BYTE>* png) {
  ImageCache& cache = Cache();
  std::lock_guard guard(cache.lock);
  auto found = cache.known.find(static_cast<const Image*>(image));
  if (found == cache.known.end())
    return false;
  *type = found->second->type;
  *png = found->second->png;
  return true;
}

}  // namespace win
