// RemoteStorageProtocol: the remote storage's conversation over block type 5. On the destination
// one object carries one request: a folder or key listing whose replies fill a list, or an
// item whose data blocks queue up for the reading storage (the network thread waits only while
// a transfer holds more than kMostBytesAhead that the reader has not taken, so the stream flows
// while the reader writes, and memory stays bounded). On the source one advertised object
// serves every request on a thread of its own, one request at a time: it lists the live
// machine, or stores the requested item into its storage, whose writes leave as data blocks.
// A request that arrives while another is answered interrupts it, unless that answer's last
// block has already gone, in which case it only waits for the answer's end.
#ifndef ENGINE_STORAGE_REMOTE_STORAGE_PROTOCOL_H_
#define ENGINE_STORAGE_REMOTE_STORAGE_PROTOCOL_H_

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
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
  // The most data of one transfer held on the destination before the network thread waits for
  // the reader.
  static constexpr std::size_t kMostBytesAhead = 1 << 20;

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
  // Takes the next data chunk of an item, waiting for it: true with the chunk and the error it
  // carried; false once the transfer ended without another chunk (with the error that ended it,
  // if any).
  bool WaitForChunk(std::vector<std::uint8_t>& chunk, win::DWORD& error);
  // The last block of the answer has arrived (its data may still be queued), or the exchange
  // ended otherwise.
  bool HasAllArrived() const;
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
  // Source: waits until no other request is answered; an answer whose last block has not gone
  // yet is interrupted first.
  void WaitForLastRequest();

  Storage* storage_;
  FileList* file_list_ = nullptr;
  ValueList* value_list_ = nullptr;
  std::uint32_t received_ = 0;
  std::vector<std::string> refused_names_;
  bool finishing_ = false;
  bool serving_item_ = false;
  // One request is served at a time on the source.
  std::mutex serve_mutex_;
  // The answer being given has sent its last block.
  std::atomic<bool> answer_sent_{false};
  // Wakes a request waiting for the one being answered.
  std::mutex served_mutex_;
  std::condition_variable served_;
  // The chunks handed from the network thread to the reader, each with the error of its block.
  struct Chunk {
    std::vector<std::uint8_t> data;
    win::DWORD error = 0;
  };
  mutable std::mutex chunk_mutex_;
  std::condition_variable chunk_changed_;
  std::deque<Chunk> chunks_;
  std::size_t bytes_ahead_ = 0;
  // The error of the last block reply.
  win::DWORD error_ = 0;
  bool transferring_ = false;
  bool all_arrived_ = false;
  bool completed_ = false;
  OwnedEvent completion_event_;
  NetworkCommand completion_;
  // Held while a request is outstanding.
  std::shared_ptr<RemoteStorageProtocol> self_;
};

#endif  // ENGINE_STORAGE_REMOTE_STORAGE_PROTOCOL_H_
