// The saved form of a catalog: its index and data files, each as a block of a four-character tag,
// the catalog kind and the 32-bit length, followed by the file's bytes.
#ifndef ENGINE_STORAGE_CATALOG_SAVED_FORM_H_
#define ENGINE_STORAGE_CATALOG_SAVED_FORM_H_

#include "platform/win/types.h"

namespace mfc {
class CArchive;
class CMemFile;
}  // namespace mfc

inline constexpr char kCatalogIndexTag[] = "CtI0";
inline constexpr char kCatalogDataTag[] = "CtD0";

void SaveCatalogFile(mfc::CArchive& archive, mfc::CMemFile& file, const char* tag, win::BYTE kind);

// Replaces the file's bytes with the block's; a wrong tag or kind throws a schema archive
// exception and a short block an end-of-file one.
void LoadCatalogFile(mfc::CArchive& archive, mfc::CMemFile& file, const char* tag, win::BYTE kind);

#endif  // ENGINE_STORAGE_CATALOG_SAVED_FORM_H_
