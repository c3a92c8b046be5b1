// A scripted source list and helpers shared by the catalog tests.
#ifndef ENGINE_STORAGE_TESTS_CATALOG_TEST_SUPPORT_H_
#define ENGINE_STORAGE_TESTS_CATALOG_TEST_SUPPORT_H_

#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/storage/value_catalog.h"
#include "engine/testing/recording_log.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/mem_file.h"
#include "shared/errors/string_utility.h"
#include "shared/logs/log.h"

// Lists what the test put under each path (upper-cased), or fails with the error given for it;
// every listing is recorded. Clones share the script and the exclusions.
template <class ListT>
class TScriptedList : public ListT {
 public:
  using Entry = typename ListT::Entry;
  using PathType = std::remove_cvref_t<decltype(std::declval<ListT>().GetPath())>;
  struct Script {
    std::map<std::string, std::vector<Entry>> children;
    std::map<std::string, win::DWORD> errors;
    std::vector<std::string> listed;
  };

  explicit TScriptedList(std::shared_ptr<Script> script) : script_(std::move(script)) {}

  bool Clone(std::unique_ptr<ListT>& list) const override {
    auto clone = std::make_unique<TScriptedList>(script_);
    this->ShareExclusions(*clone);
    list = std::move(clone);
    return true;
  }

  bool Load(ListStatus& status, const PathType& path) override {
    std::string key = StringUtility::ToUpper(path.GetString());
    script_->listed.push_back(path.GetString());
    this->GetEntries().clear();
    this->SetSorted(false);
    if (auto error = script_->errors.find(key); error != script_->errors.end()) {
      status.SetErrorCode(error->second);
      return false;
    }
    if (auto found = script_->children.find(key); found != script_->children.end())
      this->GetEntries() = found->second;
    return true;
  }

 private:
  std::shared_ptr<Script> script_;
};

using ScriptedValueList = TScriptedList<ValueList>;

inline ShareableReferenceCounterPtr<ValueCatalog> MakeCatalog(
    std::shared_ptr<ScriptedValueList::Script> script = nullptr,
    std::uint32_t root_flags = 0x01000000) {
  std::unique_ptr<ValueList> list;
  if (script)
    list = std::make_unique<ScriptedValueList>(script);
  ShareableReferenceCounterPtr<ValueCatalog> catalog(new ValueCatalog(std::move(list), true));
  catalog->Create(ValueKYV("<root>", root_flags));
  return catalog;
}

// The archived form of an entry, and an entry of the given kind read back from one.
inline std::vector<unsigned char> ArchiveEntry(KYV& entry) {
  mfc::CMemFile file;
  {
    mfc::CArchive archive(&file, mfc::CArchive::store);
    entry.Serialize(archive);
  }
  std::vector<unsigned char> bytes(file.GetLength());
  file.SeekToBegin();
  file.Read(bytes.data(), static_cast<win::UINT>(bytes.size()));
  return bytes;
}

template <class EntryT>
EntryT UnarchiveEntry(std::vector<unsigned char> bytes) {
  mfc::CMemFile file(bytes.data(), static_cast<win::UINT>(bytes.size()));
  mfc::CArchive archive(&file, mfc::CArchive::load);
  EntryT entry;
  entry.Serialize(archive);
  return entry;
}

inline std::vector<unsigned char> SaveCatalog(KYVCatalog& catalog) {
  mfc::CMemFile file;
  {
    mfc::CArchive archive(&file, mfc::CArchive::store);
    catalog.Serialize(archive);
  }
  std::vector<unsigned char> bytes(file.GetLength());
  file.SeekToBegin();
  file.Read(bytes.data(), static_cast<win::UINT>(bytes.size()));
  return bytes;
}

// Reads and opens a saved catalog; the archive exception's cause, or 0 when it opened.
inline int LoadCatalog(KYVCatalog& catalog, std::vector<unsigned char> bytes) {
  mfc::CMemFile file(bytes.data(), static_cast<win::UINT>(bytes.size()));
  try {
    mfc::CArchive archive(&file, mfc::CArchive::load);
    catalog.Serialize(archive);
    return catalog.Open() ? 0 : -1;
  } catch (const mfc::CArchiveException& e) {
    return e.m_cause;
  }
}

#endif  // ENGINE_STORAGE_TESTS_CATALOG_TEST_SUPPORT_H_
