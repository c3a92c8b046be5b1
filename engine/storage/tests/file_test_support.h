// File entries, file catalogs and the engine's texts for the file catalog tests.
#ifndef ENGINE_STORAGE_TESTS_FILE_TEST_SUPPORT_H_
#define ENGINE_STORAGE_TESTS_FILE_TEST_SUPPORT_H_

#include <memory>
#include <string>

#include "engine/storage/file_catalog.h"
#include "engine/storage/tests/catalog_test_support.h"
#include "platform/res/afx_resource.h"
#include "platform/win/library.h"

using ScriptedFileList = TScriptedList<FileList>;

inline FileKYV FileEntry(const std::string& name, std::uint64_t size = 0) {
  FileKYV file(name, KYV::kValue | KYV::kPresent | KYV::kHasSize, FileKYV::kFile, 0x20);
  file.SetSize(size);
  return file;
}

inline FileKYV FolderEntry(const std::string& name) {
  return FileKYV(name, KYV::kPresent, FileKYV::kFolder, FileKYV::kDirectoryAttribute);
}

inline ShareableReferenceCounterPtr<FileCatalog> MakeFileCatalog(
    std::shared_ptr<ScriptedFileList::Script> script = nullptr) {
  std::unique_ptr<FileList> list;
  if (script)
    list = std::make_unique<ScriptedFileList>(script);
  ShareableReferenceCounterPtr<FileCatalog> catalog(new FileCatalog(std::move(list), true));
  // Entries take the root's format bits: data location, size and times.
  catalog->Create(FileKYV("<root>", KYV::kHasLocation | KYV::kHasSize | KYV::kHasTimes));
  return catalog;
}

// Makes the engine's resource library the one texts are loaded from, for the life of the object.
class EngineResources {
 public:
  EngineResources()
      : previous_(mfc::AfxGetResourceHandle()),
        module_(win::LoadLibrary("Z:" VRNL_COMPONENTS_DIR "/KYVEngineResource.dll")) {
    mfc::AfxSetResourceHandle(module_);
  }
  EngineResources(const EngineResources&) = delete;
  EngineResources& operator=(const EngineResources&) = delete;
  ~EngineResources() {
    mfc::AfxSetResourceHandle(previous_);
    if (module_)
      win::FreeLibrary(module_);
  }
  bool IsLoaded() const { return module_ != nullptr; }

 private:
  win::HINSTANCE previous_;
  win::HMODULE module_;
};

#endif  // ENGINE_STORAGE_TESTS_FILE_TEST_SUPPORT_H_
