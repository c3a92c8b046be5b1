// Streams any archivable object (one with Serialize) into or out of an archive.
#ifndef SHARED_ERRORS_ARCHIVE_OPERATORS_H_
#define SHARED_ERRORS_ARCHIVE_OPERATORS_H_

#include <type_traits>

#include "platform/mfc/archive.h"

template <class T>
concept Archivable = !std::is_pointer_v<T> && requires(T & object, mfc::CArchive& archive) {
  object.Serialize(archive);
};

template <Archivable T>
mfc::CArchive& operator<<(mfc::CArchive& archive, T& object) {
  object.Serialize(archive);
  return archive;
}

template <Archivable T>
mfc::CArchive& operator>>(mfc::CArchive& archive, T& object) {
  object.Serialize(archive);
  return archive;
}

#endif  // SHARED_ERRORS_ARCHIVE_OPERATORS_H_
