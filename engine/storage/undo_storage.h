// The storage the undo recorder captures prior states into: the data of a touched item lands
// inline in the undo archive, behind a reference slot. The first touch of an item writes a full
// slot (its own position and a reference count) followed by the item's data; each later touch
// writes only a back reference to that slot and steps the count in place. The catalogs live in
// memory while one recorder is open and remember which items have a slot and where.
#ifndef ENGINE_STORAGE_UNDO_STORAGE_H_
#define ENGINE_STORAGE_UNDO_STORAGE_H_

#include <cstdint>
#include <optional>
#include <string>

#include "engine/kyvfile/local_storage.h"
#include "engine/storage/storage.h"
#include "engine/storage/storage_parameters.h"

class UndoRecorder;

namespace mfc {
class CArchive;
}

// What an UndoStorage is made from: the log and the archive it shares with its recorder.
class UndoStorageParameters : public StorageParameters {
 public:
  UndoStorageParameters(Log* log, mfc::CArchive* archive)
      : StorageParameters(log), archive_(archive) {}

  mfc::CArchive* GetArchive() const { return archive_; }

 private:
  mfc::CArchive* archive_;
};

class UndoStorage : public Storage, public LocalStorage {
 public:
  // A full slot: int64 own position, int16 count. A back reference: int64 slot position.
  static constexpr std::uint32_t kFullSlotSize = 10;
  static constexpr std::uint32_t kBackReferenceSize = 8;
  // The catalog kinds of INI and environment items (kept in the value catalog); registry items
  // are KYVCatalog::kValueCatalog, files and folders KYVCatalog::kFileCatalog.
  static constexpr int kIniCatalog = 2;
  static constexpr int kEnvironmentCatalog = 3;
  // What ReleaseReference asks of the command.
  enum Release { kKeep = 0, kRestore = 1, kDelete = 2 };

  explicit UndoStorage(const UndoStorageParameters& parameters);
  ~UndoStorage() override;

  bool IsOpenForReading() override;
  // The recorder owns the file: these do nothing.
  bool Close() override { return true; }
  bool Create() override { return true; }
  bool Open() override { return true; }
  bool IsOpen() override { return archive_ != nullptr; }
  // Recording: places the entry's reference slot at the current position (see the file comment).
  // Undoing: the catalog change only.
  KYVChangeIteratorPtr AddIndex(int kind, const Path& container, const KYV& entry) override;
  bool SeekRecord(const KYVConstIteratorPtr& entry) override;
  std::int64_t SeekTo(std::int64_t distance) override;
  bool Flush() override;
  mfc::CArchive* OpenObjectForReading(int index) override;
  mfc::CArchive* OpenObjectForWriting(int index) override;
  std::int32_t GetCompressionUsage() override { return 0; }
  std::uint32_t Read(void* buffer, std::uint32_t count) override;
  // Data behind a back reference is dropped (the item's state is already saved) and the call
  // succeeds; data that would grow the file past its volume's limit fails with the limit's error.
  bool Write(const void* buffer, std::uint32_t count) override;
  // Whether the saved state of an item was written since the last call.
  bool TakeSavedState();
  PathMapPtr GetPathMap() override;
  TalvoraFile* GetFile() override;

  // A full slot with count 0: an item with nothing to restore.
  void WriteReference();
  // At a reference slot while undoing: what the command is to do with the item. Outside a
  // counting pass a count beyond 1 or -1 is stepped toward 0 in place (later touches remain).
  // The file is left at the item's saved data.
  Release ReleaseReference();
  // True when the entry of `path` or of one of its ancestors was created by the migration.
  bool IsUnderCreatedTree(int kind, const Path& path);
  // Records an item the migration creates (a value `name` below `path`, else the container
  // `path`); on its first touch marks the ancestor `levels` up as created. The depth marked, 0
  // when nothing was, -1 on a later touch.
  int RecordCreatedItem(int kind,
                        const Path& path,
                        const std::optional<std::string>& name,
                        int levels);
  // Walks from `path` (depth + 1) toward the root while entries exist: the depth of the nearest
  // created ancestor when there is one (nothing is marked), else marks the entry at depth
  // `levels` as created and returns `levels`; 0 when the walk ended below it.
  int MarkCreatedAncestor(int kind, const Path& path, int levels, int depth);

  // The int64 section position of a command's record: written as the current position, later
  // patched in place with the position the section ends or its nested records begin.
  std::int64_t WriteSectionPosition();
  void PatchSectionPosition(std::int64_t at);
  // Undoing: reads a section position, and later goes there (to the file's end when a damaged
  // record names one beyond it).
  std::int64_t ReadSectionPosition();
  void SeekToSection(std::int64_t position);

  std::int16_t GetLastCount() const { return last_count_; }
  UndoRecorder* GetRecorder() const { return recorder_; }
  void SetRecorder(UndoRecorder* recorder) { recorder_ = recorder; }
  mfc::CArchive* GetArchive() const { return archive_; }

 private:
  std::int64_t FilePosition();
  // Goes to `position` when it lies in the file, else to the file's end (where reading stops):
  // the file grows to any position sought beyond it, and only a damaged record names one.
  bool SeekInside(std::int64_t position);
  // Writes `count` at `slot` + 8 and comes back to where the file was.
  void WriteCountAt(std::int64_t slot, std::int16_t count);
  KYVConstIteratorPtr FindEntry(int kind, const Path& container, const KYV& entry);
  void MakeCatalogs();
  void LogLine(const std::string& text, int level);

  mfc::CArchive* archive_;
  bool data_follows_ = true;
  bool saved_state_ = false;
  bool deleting_ = false;
  std::int16_t last_count_ = 0;
  UndoRecorder* recorder_ = nullptr;
};

#endif  // ENGINE_STORAGE_UNDO_STORAGE_H_
