// The one container that capture and apply run against: two catalogs (values and files), the
// record accessors that read and write the data of one entry, a status that carries the Win32
// error of every failure, an optional log and path map, and a position in the data that Read and
// Write move. Kinds of storage (a KYV file, the live machine, the other machine, the undo file,
// the decorators) replace what their table row says; the rest keeps the behaviour here.
#ifndef ENGINE_STORAGE_STORAGE_H_
#define ENGINE_STORAGE_STORAGE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/storage/kyv_catalog.h"
#include "engine/storage/left_out_items.h"
#include "shared/process/status.h"

class AccountProfileMapping;
class ExecStatusProcess;
class FileCatalog;
class FilePath;
class KYVRecord;
class KeyRecord;
class Log;
class PathMap;
class RegistryValue;
class StorageParameters;
class ValueCatalog;

namespace mfc {
class CArchive;
}

using FileCatalogPtr = ShareableReferenceCounterPtr<FileCatalog>;
using ValueCatalogPtr = ShareableReferenceCounterPtr<ValueCatalog>;
using ExecStatusProcessPtr = std::shared_ptr<ExecStatusProcess>;
using PathMapPtr = ShareableReferenceCounterPtr<PathMap>;

class ValueRecord;

// What a KYV file keeps about the migration it holds; empty on other storages.
struct StorageSummary {
  std::string title;
  std::string description;
  std::string computer_name;
  std::string domain;
  std::string user_name;
  std::string creation_time;
  std::uint32_t registry_values = 0;
  std::uint32_t files = 0;
  std::uint32_t folders = 0;
};

class Storage {
 public:
  static constexpr std::uint32_t kDefaultIOBufferSize = 1048576;
  // Numbered objects of a storage (the boxes of a KYV file): 0 to kObjectCount - 1.
  static constexpr int kObjectCount = 23;

  Storage();
  Storage(const Storage&) = delete;
  Storage& operator=(const Storage&) = delete;
  virtual ~Storage();

  virtual bool IsReady();
  virtual bool IsOpenForReading() = 0;
  virtual bool IsLocal();
  // Data of file entries stays on the machine; the file formats store and apply in place.
  virtual bool HasCapability1();
  virtual bool HasCapability2();
  virtual bool HasCapability3();
  virtual bool CanEnumerateFiles();
  virtual bool CanEnumerateRegistry();
  // The root file entry carries file versions (entry flag 0x40000).
  virtual bool HasCapability6();
  virtual bool HasCapability7();
  virtual bool IsLiveMachine();
  // The multi-user flag: the migration covers several user accounts.
  virtual bool GetHeaderFlag1();
  virtual bool GetVerifyChecksums();
  virtual void SetHeaderFlag1(bool on);
  virtual void SetVerifyChecksums(bool on);
  virtual bool Close() = 0;
  // Creates the storage for writing.
  virtual bool Create() = 0;
  // Opens the storage for reading.
  virtual bool Open() = 0;
  virtual bool IsOpen() = 0;
  // Adds `entry` below `container` in the catalog of that kind, or updates the entry of that
  // name, and returns the change iterator on it.
  virtual KYVChangeIteratorPtr AddIndex(int kind, const Path& container, const KYV& entry);
  // Positions the data on the entry's data and makes it the current entry.
  virtual bool SeekRecord(const KYVConstIteratorPtr& entry) = 0;
  // Moves the data position by `distance` from the current one; the distance, 0 on failure.
  virtual std::int64_t SeekTo(std::int64_t distance) = 0;
  // Ends work on the current entry's data.
  virtual void EndRecord();
  virtual bool Flush();
  // An archive positioned at a numbered object, owned by the storage; null when the index is out
  // of range or the object is absent.
  virtual mfc::CArchive* OpenObjectForReading(int index) = 0;
  // Notes where the object begins and returns the storage's archive to write it.
  virtual mfc::CArchive* OpenObjectForWriting(int index) = 0;
  // Clears entry flag 0x4 (applied) in every entry of the file catalog, then the value catalog.
  virtual void ClearFlag4();
  // The same for entry flag 0x8 (data written).
  virtual void ClearFlag8();
  virtual void ReservedOperation();
  virtual std::int32_t GetCompressionUsage();
  // Bytes read from the current position.
  virtual std::uint32_t Read(void* buffer, std::uint32_t count) = 0;
  virtual bool Write(const void* buffer, std::uint32_t count) = 0;
  virtual FilePath ResolvePath(const FilePath& path);
  // Copies the current entry's file to `destination`, failing when it exists and `fail_if_exists`.
  virtual bool CopyRecordFile(const FilePath& destination, bool fail_if_exists);
  // Reads the current entry's value from the machine.
  virtual bool ReadRecordValue(RegistryValue& value);
  // Captures the file without copying its data.
  virtual bool StoreFileInPlace(const FilePath& path);
  virtual Log* GetLog();
  virtual void SetLog(Log* log);
  virtual PathMapPtr GetPathMap();
  // Takes the map when it is another one, then hands the storage's map to the records in every
  // case.
  virtual void SetPathMap(const PathMapPtr& map);
  // False without a parameters object; else writes the log into it.
  virtual bool GetParameters(StorageParameters* parameters);
  virtual bool SetParameters(const StorageParameters* parameters);
  // Kind 1 the file catalog; any other kind the value catalog.
  virtual KYVCatalogPtr GetCatalog(int kind);
  virtual FileCatalogPtr GetFileCatalog();
  virtual ValueCatalogPtr GetValueCatalog();
  // The file record accessor (a FileRecord); null until CreateRecords.
  virtual KYVRecord* GetFileRecord();
  virtual KeyRecord* GetKeyRecord();
  virtual ValueRecord* GetValueRecord();
  // New accessors over this storage, replacing those held.
  virtual bool CreateRecords();
  // Checks the whole storage; the base lets the process go and answers true.
  virtual bool Verify(ExecStatusProcessPtr process);
  // The I/O buffer of GetIOBufferSize bytes, made on first use.
  virtual std::uint8_t* GetIOBuffer();
  // The cached storage over this one; null when there is none.
  virtual Storage* GetCache();
  // The path map to the file record (applying and storing) and the value record (all three);
  // the key record maps nothing.
  virtual void PropagatePathMap();
  // Writes "Catalog = %d" and the dump of each catalog to the log at level 3.
  virtual void DumpCatalogs();
  // The items left out since the last call: entries its catalogs refused, records whose data was
  // invalid (with those of a storage it keeps its records in).
  virtual std::vector<LeftOutItem> TakeLeftOutItems();
  // Where the storage, its lists and its records note what they leave out.
  const std::shared_ptr<LeftOutItems>& GetLeftOutItems() const { return left_out_; }
  // A file of the storage that cannot be read (a medium of a spanned KYV file that is missing or
  // damaged) and why. The first one noted is logged as an Error, "<file>": the reason's text, and
  // its reason becomes the storage's error unless the status holds one; later ones are dropped.
  void NoteUnreadableFile(const std::string& file, win::DWORD error);
  // The logged text of the unreadable file noted; empty when none was.
  const std::string& GetUnreadableFileText() const { return unreadable_file_text_; }
  // Reads and writes go to that account profile's registry from now on (none: back to the
  // logged-on user's); the base has nothing to switch and answers true.
  virtual bool SwitchProfileContext(const AccountProfileMapping* profile);

  StatusPtr GetStatus() const { return status_; }
  // Another status takes the place of the storage's; none puts a new 0..100 status there.
  void SetStatus(const StatusPtr& status);
  // Puts `error` on the status (a status keeps its first error).
  void SetError(win::DWORD error) { status_->SetErrorCode(error); }

  void SetFileCatalog(const FileCatalogPtr& catalog);
  void SetValueCatalog(const ValueCatalogPtr& catalog);
  // Kind 1 a file catalog, else a value catalog; a catalog of the other class clears the slot.
  void SetCatalog(int kind, const KYVCatalogPtr& catalog);
  void SetFileRecord(std::unique_ptr<KYVRecord> record);
  void SetKeyRecord(std::unique_ptr<KeyRecord> record);
  void SetValueRecord(std::unique_ptr<ValueRecord> record);

  std::uint32_t GetIOBufferSize() const { return io_buffer_size_; }
  void SetIOBufferSize(std::uint32_t size) { io_buffer_size_ = size; }

  StorageSummary& GetSummary() { return summary_; }

  // Length-prefixed blocks: a 32-bit little-endian length, then the bytes.
  bool WriteBuffer(const void* bytes, std::uint32_t length);
  // The text and its terminating zero.
  bool WriteString(const std::string& text);
  // True, with the text, only when the whole block came.
  bool ReadString(std::string& text);
  // A stored length of 0 reads nothing; one above `capacity` fails unread. The rest of the buffer
  // is zero-filled.
  bool ReadBuffer(void* buffer, std::uint32_t capacity);

 protected:
  // The catalog change of AddIndex, for kinds that place the entry's data themselves first.
  KYVChangeIteratorPtr AddCatalogEntry(int kind, const Path& container, const KYV& entry);
  // Reads exactly `count` bytes in pieces of the I/O buffer; false on a short read.
  bool ReadExactly(void* buffer, std::uint64_t count);

 private:
  StatusPtr status_;
  std::shared_ptr<LeftOutItems> left_out_ = std::make_shared<LeftOutItems>();
  std::string unreadable_file_text_;
  PathMapPtr path_map_;
  FileCatalogPtr file_catalog_;
  ValueCatalogPtr value_catalog_;
  Log* log_ = nullptr;
  std::unique_ptr<KYVRecord> file_record_;
  std::unique_ptr<KeyRecord> key_record_;
  std::unique_ptr<ValueRecord> value_record_;
  bool header_flag1_ = false;
  bool verify_checksums_ = false;
  std::unique_ptr<std::uint8_t[]> io_buffer_;
  std::uint32_t io_buffer_size_ = kDefaultIOBufferSize;
  StorageSummary summary_;
};

#endif  // ENGINE_STORAGE_STORAGE_H_
