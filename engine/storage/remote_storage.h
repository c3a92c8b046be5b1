// RemoteStorage: the storage of a Real-Time migration. On the destination it reads the source
// machine as a KYV file is read: its catalogs list folders and keys by asking the source, and an
// entry's data is fetched in chunks when it is read. Once all of a file's data has arrived, the
// next file of its folder is asked for while the caller still works on this one, so that a walk
// through a folder does not wait a round trip per file; a walk that goes elsewhere drops that
// answer. On the source it writes: it serves the destination's requests, storing each requested
// item into itself, and what is written leaves as data blocks.
#ifndef ENGINE_STORAGE_REMOTE_STORAGE_H_
#define ENGINE_STORAGE_REMOTE_STORAGE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/storage/storage.h"

class RemoteStorageParameters;
class RemoteStorageProtocol;

class RemoteStorage : public Storage {
 public:
  explicit RemoteStorage(const RemoteStorageParameters& parameters);
  ~RemoteStorage() override;

  // Registers "RemoteStorage" with the storage factory, as a fallback kind.
  static void Register();

  bool IsOpenForReading() override { return reads_other_machine_; }
  bool IsLocal() override { return false; }
  // Nested: only the last Close ends the work; on the destination it tells the source to stop.
  bool Close() override;
  // The source: advertises the protocol on the connection (error 1226 when it cannot).
  bool Create() override;
  // The destination: error 13 without catalogs.
  bool Open() override;
  bool IsOpen() override { return open_count_ != 0; }
  // Ends the transfer of the current entry; the entry's data is asked for by the first Read.
  bool SeekRecord(const KYVConstIteratorPtr& entry) override;
  // Skips bytes of the current entry's data without copying them.
  std::int64_t SeekTo(std::int64_t distance) override;
  void EndRecord() override;
  bool Flush() override;
  mfc::CArchive* OpenObjectForReading(int index) override;
  mfc::CArchive* OpenObjectForWriting(int index) override;
  // The current entry's data, chunk by chunk; a short count with the error on the status.
  std::uint32_t Read(void* buffer, std::uint32_t count) override;
  // Buffers the data of the item being served and sends it in blocks.
  bool Write(const void* buffer, std::uint32_t count) override;
  bool GetParameters(StorageParameters* parameters) override;
  bool SetParameters(const StorageParameters* parameters) override;
  bool CreateRecords() override;

  // Tells the source machine to read that profile's registry (none: the logged-on user's).
  bool SwitchProfileContext(const AccountProfileMapping* profile) override;
  // An item request is being served.
  bool IsServing() const;

 private:
  // The destination's catalogs over the remote lists, each with its root entry.
  void CreateCatalogs();
  // Sends the buffered bytes as one data block.
  bool SendBuffer();
  void DropProtocol();
  // The answer for the current record has all arrived: asks for the next file of its folder.
  void FetchNext();

  std::shared_ptr<RemoteStorageProtocol> protocol_;
  KYVConstIteratorPtr record_;
  // The file expected after the current record, and the request already sent for it (none
  // while the walk does not go from file to file).
  KYVConstIteratorPtr next_;
  std::shared_ptr<RemoteStorageProtocol> next_protocol_;
  // The last records were read in the order of their folder.
  bool in_order_ = true;
  std::vector<std::uint8_t> chunk_;
  std::size_t chunk_position_ = 0;
  // A chunk of the current entry has come.
  bool received_any_ = false;
  std::vector<std::uint8_t> write_buffer_;
  std::size_t write_capacity_ = 0;
  bool reads_other_machine_;
  int open_count_ = 0;
  win::DWORD error_to_send_ = 0;
};

#endif  // ENGINE_STORAGE_REMOTE_STORAGE_H_
