// Reads a saved value catalog and a saved file catalog from arbitrary bytes, opens each and walks,
// dumps and searches it: no input may crash, hang or read outside the catalog.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/storage/file_catalog.h"
#include "engine/storage/value_catalog.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/exception.h"
#include "platform/mfc/mem_file.h"
#include "shared/logs/log.h"

namespace {

struct NullLog : Log {
  void Write(const std::string&, int) override {}
};

// A container path and a name the catalog kind knows.
template <class CatalogT>
void Exercise(std::vector<win::BYTE> bytes, const char* container, const char* name) {
  using Entry = typename CatalogT::Entry;
  using PathT = typename CatalogT::PathType;
  mfc::CMemFile file(bytes.data(), static_cast<win::UINT>(bytes.size()));
  ShareableReferenceCounterPtr<CatalogT> catalog(new CatalogT(nullptr, false));
  try {
    mfc::CArchive archive(&file, mfc::CArchive::load);
    catalog->Serialize(archive);
    if (!catalog->Open())
      return;
  } catch (const mfc::CException&) {
    return;
  }
  NullLog log;
  catalog->Dump(&log, "");
  int visited = 0;
  for (KYVWalkIteratorPtr walk = catalog->GetRootIterator()->GetWalkIterator(KYVFindPtr());
       walk->IsValid() && visited < 100000; walk->Next(), ++visited) {
    walk->GetPath();
  }
  catalog->Find(PathT(container), 0, true, true);
  catalog->FindValue(PathT(container), name, true, true);
  catalog->Change(PathT(std::string(container) + "\\New"), Entry(name, 0x21));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<win::BYTE> bytes(data, data + size);
  Exercise<ValueCatalog>(bytes, "HKLM\\Software", "x");
  Exercise<FileCatalog>(bytes, "C:\\Windows", "x.txt");
  return 0;
}
