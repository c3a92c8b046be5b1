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
  Log log;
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

void PutBlock(std::vector<win::BYTE>& out,
              const char* tag,
              win::BYTE kind,
              const win::BYTE* data,
              std::size_t size) {
  out.insert(out.end(), tag, tag + 4);
  out.push_back(kind);
  for (int i = 0; i < 4; ++i)
    out.push_back(static_cast<win::BYTE>(size >> (8 * i)));
  out.insert(out.end(), data, data + size);
}

// The input as the index file of a saved catalog whose data file holds the root's entry at 0 and
// a key's at 11: node graphs reach the validation of links and parents without having to find
// the archive headers and readable entries first.
std::vector<win::BYTE> IndexOnly(win::BYTE kind, const std::uint8_t* data, std::size_t size) {
  static const win::BYTE kEntries[] = {0x20, 0,   0,    0, 6, '<', 'r', 'o', 'o',
                                       't',  '>', 0x20, 0, 0, 0,   1,   'a'};
  std::vector<win::BYTE> bytes;
  PutBlock(bytes, "CtI0", kind, data, size);
  PutBlock(bytes, "CtD0", kind, kEntries, sizeof kEntries);
  return bytes;
}

}  // namespace

// An input whose first byte is odd is the rest taken as an index file, the byte's other bits as
// the catalog kind; any other input is a whole saved catalog.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<win::BYTE> bytes = size > 0 && (data[0] & 1)
                                     ? IndexOnly(data[0] >> 1, data + 1, size - 1)
                                     : std::vector<win::BYTE>(data, data + size);
  Exercise<ValueCatalog>(bytes, "HKLM\\Software", "x");
  Exercise<FileCatalog>(bytes, "C:\\Windows", "x.txt");
  return 0;
}
