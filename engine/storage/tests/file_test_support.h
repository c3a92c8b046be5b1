// A scripted file list, the engine's texts and helpers shared by the file catalog tests.
#ifndef ENGINE_STORAGE_TESTS_FILE_TEST_SUPPORT_H_
#define ENGINE_STORAGE_TESTS_FILE_TEST_SUPPORT_H_

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/storage/file_catalog.h"
#include "platform/res/afx_resource.h"
#include "platform/win/library.h"
#include "shared/errors/string_utility.h"

// Lists what the test put under each folder path (upper-cased), or fails with the error given for
// it; every listing is recorded.
class ScriptedFileList : public FileList {
 public:
  struct Script {
    std::map<std::string, std::vector<FileKYV>> children;
    std::map<std::string, win::DWORD> errors;
    std::vector<std::string> listed;
  };

  explicit ScriptedFileList(std::shared_ptr<Script> script) : script_(std::move(script)) {}

  bool Clone(std::unique_ptr<FileList>& list) const override {
    auto clone = std::make_unique<ScriptedFileList>(script_);
    ShareExclusions(*clone);
    list = std::move(clone);
    return true;
  }

  bool Load(ListStatus& status, const FilePath& path) override {
    std::string key = StringUtility::ToUpper(path.GetString());
    script_->listed.push_back(path.GetString());
    GetEntries().clear();
    SetSorted(false);
    if (auto error = script_->errors.find(key); error != script_->errors.end()) {
      status.SetErrorCode(error->second);
      return false;
    }
    if (auto found = script_->children.find(key); found != script_->children.end())
      GetEntries() = found->second;
    return true;
  }

 private:
  std::shared_ptr<Script> script_;
};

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
