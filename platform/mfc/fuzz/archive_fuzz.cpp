// Reads any bytes as an archive of objects (two serializable classes that nest), texts and
// counts: a bad tag, index, schema or length must end in an exception, never a crash.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "platform/mfc/archive.h"
#include "platform/mfc/exception.h"
#include "platform/mfc/mem_file.h"

namespace {

// Every live object, so each is freed once whoever read it.
std::set<mfc::CObject*>& Live() {
  static std::set<mfc::CObject*> live;
  return live;
}

class FuzzNode : public mfc::CObject {
  DECLARE_SERIAL(FuzzNode)
 public:
  FuzzNode() { Live().insert(this); }
  ~FuzzNode() override { Live().erase(this); }
  void Serialize(mfc::CArchive& archive) override {
    archive >> name >> child;
    archive.ReadCount();
  }
  std::string name;
  FuzzNode* child = nullptr;
};
IMPLEMENT_SERIAL(FuzzNode, mfc::CObject, 1)

class FuzzLeaf : public mfc::CObject {
  DECLARE_SERIAL(FuzzLeaf)
 public:
  FuzzLeaf() { Live().insert(this); }
  ~FuzzLeaf() override { Live().erase(this); }
  void Serialize(mfc::CArchive& archive) override {
    win::LONG value;
    archive >> value;
  }
};
IMPLEMENT_SERIAL(FuzzLeaf, mfc::CObject, mfc::VERSIONABLE_SCHEMA | 2)

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<win::BYTE> bytes(data, data + size);
  {
    mfc::CMemFile file(bytes.data(), static_cast<win::UINT>(bytes.size()));
    mfc::CArchive archive(&file, mfc::CArchive::load, 128);
    try {
      for (int i = 0; i < 8; ++i) {
        archive.ReadObject(nullptr);
        std::string text;
        archive >> text;
        archive.ReadString(text);
      }
    } catch (const mfc::CException&) {
    }
  }
  while (!Live().empty())
    delete *Live().begin();
  return 0;
}
