// QuorBoxFile: the objects a destination needs to apply a KYV file (settings trees, filters,
// document types, path map, platform, shortcut map, account profiles, file icons), each kept as
// one numbered object box of the file. Written once at the end of storing, read back when the
// file is loaded.
#ifndef ENGINE_KYVFILE_QUOR_BOX_FILE_H_
#define ENGINE_KYVFILE_QUOR_BOX_FILE_H_

#include "shared/errors/system_error.h"
#include "shared/process/status.h"

class ExecutorThread;
class Storage;

class QuorBoxFile {
 public:
  // The box numbers; the others are never written.
  enum Box {
    kSettingsTrees = 0,
    kFileTreeFilters = 2,
    kDocumentTypes = 3,
    kProperties = 5,
    kPathMap = 6,
    kPlatform = 7,
    kShortcutMap = 8,
    kAccountProfileMap = 9,
    kAccountProfileTree = 10,
    kFileImageList = 11,
  };

  // The storage is not owned and must outlive the box file.
  explicit QuorBoxFile(Storage& storage);
  QuorBoxFile(const QuorBoxFile&) = delete;
  QuorBoxFile& operator=(const QuorBoxFile&) = delete;
  virtual ~QuorBoxFile();

  // Writes the executor's boxes in their order (the account-profile boxes only in multi-user
  // mode), one status step each; false when a box cannot be opened, the status is cancelled or an
  // archive or file error occurs (the boxes written before stay).
  bool Write(ExecutorThread& executor, const StatusPtr& status);
  // Reads the boxes into the executor: the account-profile boxes only when the storage's header
  // flag 1 is set, the icon list only when the file has it.
  bool Read(ExecutorThread& executor, const StatusPtr& status);

 private:
  Storage& storage_;
  SystemError error_;
};

#endif  // ENGINE_KYVFILE_QUOR_BOX_FILE_H_
