// The objects of a template by their fixed index in its table, and the adaptor that lets the
// table write and read any of them through its own archive serialization.
#ifndef ENGINE_REQUEST_TEMPLATE_OBJECTS_H_
#define ENGINE_REQUEST_TEMPLATE_OBJECTS_H_

#include <cstdint>
#include <functional>
#include <utility>

#include "platform/mfc/object.h"

namespace template_objects {

enum Index : int {
  kSystemTree = 0,
  kApplicationTree = 1,
  kFavrikTree = 2,
  kFileCatalog = 3,
  kAccountProfileTree = 4,
  kDocumentTypes = 5,
  kFilters = 6,
  kPathMap = 7,
  kOptions = 8,
  kAccountProfileMap = 9,
  kApplicationOptions = 10,
  kKYVFileProperties = 11,
};

// Every object: the template processes read and write them all.
inline constexpr std::uint32_t kAllObjects = 0xFFFFFFFF;

}  // namespace template_objects

// A template object: no class name or schema, only what `serialize` writes or reads.
class TObject : public mfc::CObject {
 public:
  explicit TObject(std::function<void(mfc::CArchive&)> serialize)
      : serialize_(std::move(serialize)) {}
  void Serialize(mfc::CArchive& archive) override { serialize_(archive); }

 private:
  std::function<void(mfc::CArchive&)> serialize_;
};

#endif  // ENGINE_REQUEST_TEMPLATE_OBJECTS_H_
