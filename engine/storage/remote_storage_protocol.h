// RemoteStorageProtocol: the remote storage's conversation over block type 5. On the destination
// one object carries one request: a folder or key listing whose replies fill a list, or an
// item whose data blocks are handed to the reading storage one at a time (the network thread
// waits until the reader has used a chunk, so one chunk is held per transfer). On the source
// one advertised object serves every request on a thread of its own, one request at a time: it
// lists the live machine, or stores the requested item into its storage, whose writes leave as
// data blocks.
#ifndef ENGINE_STORAGE_REMOTE_STORAGE_PROTOCOL_H_
#define ENGINE_STORAGE_REMOTE_STORAGE_PROTOCOL_H_

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/network/owned_event.h"
#include "engine/network/quor_protocol.h"
#include "engine/storage/kyv_catalog.h"

class FileList;
class RemoteStorageCommandBlock;
class Storage;
class ValueList;

class RemoteStorageProtocol : public QuorProtocol,
                              public std::enable_shared_from_this<RemoteStorageProtocol> {
 public:
  // The storage the source stores requested items into (none on the destination); with no
  // status the protocol makes its own.
  RemoteStorageProtocol(Storage* storage, const StatusPtr& status);
  ~RemoteStorageProtocol() override;

  // Destination: each subscribes for the replies and sends its request; false when it could not
  // be sent. The protocol keeps itself alive until the exchange completes.
  bool RequestFileList(FileList& list);
  bool RequestValueList(ValueList& list);
  // Asks for the data of the entry; with none, sends the cancel request.
  bool RequestItem(const KYVConstIteratorPtr& entry);
  // Waits until the exchange has completed (the last reply, an error or the connection's end).
  void WaitForCompletion();
  // Waits for the next data chunk of an item: true with the chunk and the error it carried;
  // false once the transfer ended without another chunk (with the error that ended it, if any).
  bool WaitForChunk(std::vector<std::uint8_t>& chunk, win::DWORD& error);
  // The reader has used its chunk: the network thread may deliver the next block.
  void ReleaseNextChunk();
  // An item request is outstanding and its blocks are still coming.
  bool IsTransferring() const;
  // After a file listing completed: the names of the entries left out of it because they cannot
  // become a path on this machine.
  const std::vector<std::string>& GetRefusedNames() const { return refused_names_; }

  // Source: sends a data block whose more flag is set unless the item is finishing; true when
  // it was sent with the more flag.
  bool SendDataBlock(win::DWORD error, const std::uint8_t* data, std::int32_t length);
  // The item being served is complete: the next data block is its last.
  bool IsFinishing() const { return finishing_; }
  // An item request is being served: what the storage writes is sent.
  bool IsServingItem() const { return serving_item_; }

  void Cancel() override;
  bool IsAsynchronousRequest(const CommandBlock& block) override;
  void OnReply(CommandBlock* block) override;
  void OnRequest(CommandBlock* block) override;
  // A reply without the more flag that the exchange cannot take completes it.
  void OnErrorReply(CommandBlock* block) override;
  // Answers with a cancel reply carrying -1 and the error flag.
  void OnUnexpectedRequest(CommandBlock* block) override;
  void Complete() override;
  std::int32_t GetBlockType() const override;

 protected:
  const char* GetClassName() const override { return "RemoteStorageProtocol"; }

 private:
  bool Send(RemoteStorageCommandBlock& request);
  // Lists the live machine at the request's path and sends the entries.
  template <class List, class PathT>
  void ServeList(const RemoteStorageCommandBlock& request);
  void ServeItem(const RemoteStorageCommandBlock& request);
  bool StoreItem(const RemoteStorageCommandBlock& request);
  // Sends the entries as list replies of the connection's largest block.
  template <class Entry>
  bool SendList(std::vector<Entry>& entries);
  void OnDataReply(const RemoteStorageCommandBlock& reply);
  void OnListReply(const RemoteStorageCommandBlock& reply);
  // Refuses a malformed reply: the status gets the error and the exchange completes.
  void Refuse(win::DWORD error);

  Storage* storage_;
  FileList* file_list_ = nullptr;
  ValueList* value_list_ = nullptr;
  std::uint32_t received_ = 0;
  std::vector<std::string> refused_names_;
  bool finishing_ = false;
  bool serving_item_ = false;
  // One request is served at a time on the source.
  std::mutex serve_mutex_;
  // The chunk handed from the network thread to the reader.
  mutable std::mutex chunk_mutex_;
  std::condition_variable chunk_changed_;
  std::vector<std::uint8_t> chunk_;
  win::DWORD error_ = 0;
  bool chunk_ready_ = false;
  bool next_chunk_wanted_ = false;
  bool transferring_ = false;
  bool completed_ = false;
  OwnedEvent completion_event_;
  NetworkCommand completion_;
  // Held while a request is outstanding.
  std::shared_ptr<RemoteStorageProtocol> self_;
};

#endif  // ENGINE_STORAGE_REMOTE_STORAGE_PROTOCOL_H_
