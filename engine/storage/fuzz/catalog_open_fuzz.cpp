// Reads a saved value catalog from arbitrary bytes, opens it and walks, dumps and searches it:
// no input may crash, hang or read outside the catalog.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/storage/value_catalog.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/exception.h"
#include "platform/mfc/mem_file.h"
#include "shared/logs/log.h"

namespace {

struct NullLog : Log {
  void Write(const std::string&, int) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<win::BYTE> bytes(data, data + size);
  mfc::CMemFile file(bytes.data(), static_cast<win::UINT>(bytes.size()));
  ShareableReferenceCounterPtr<ValueCatalog> catalog(new ValueCatalog(nullptr, false));
  try {
    mfc::CArchive archive(&file, mfc::CArchive::load);
    catalog->Serialize(archive);
    if (!catalog->Open())
      return 0;
  } catch (const mfc::CException&) {
    return 0;
  }
  NullLog log;
  catalog->Dump(&log, "");
  int visited = 0;
  for (KYVWalkIteratorPtr walk = catalog->GetRootIterator()->GetWalkIterator(KYVFindPtr());
       walk->IsValid() && visited < 100000; walk->Next(), ++visited) {
    walk->GetPath();
  }
  catalog->Find(ValuePath("HKCR\\CLSID"), 0, true, true);
  catalog->FindValue(ValuePath("HKLM\\Software"), "x", true, true);
  catalog->Change(ValuePath("HKLM\\Software\\New"), ValueKYV("v", 0x21));
  return 0;
}
