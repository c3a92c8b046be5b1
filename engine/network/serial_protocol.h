// A protocol that moves one serialisable object per request: the serving side serialises it
// once and sends it in reply chunks as large as the connection carries; the asking side
// gathers the chunks and reads the object back once the last one has come.
#ifndef ENGINE_NETWORK_SERIAL_PROTOCOL_H_
#define ENGINE_NETWORK_SERIAL_PROTOCOL_H_

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/network/quor_protocol.h"

class SerialCommandBlock;
namespace mfc {
class CArchive;
class CMemFile;
}  // namespace mfc

class SerialProtocol : public QuorProtocol {
 public:
  // The largest object an asker takes in; a peer announcing more ends the exchange.
  static constexpr std::uint32_t kMaximumObjectLength = 64u << 20;

  explicit SerialProtocol(const StatusPtr& status = StatusPtr());
  ~SerialProtocol() override;

  // Serving side: serialises the requested object; false (with `error` set) refuses.
  virtual bool WriteObject(CommandBlock* request, mfc::CArchive& archive, std::uint32_t& error) = 0;
  // Asking side: reads the object from the gathered bytes.
  virtual void ReadObject(CommandBlock* reply, mfc::CArchive& archive) = 0;
  // Asking side: the exchange ended with `error` (from the peer, or because its reply could
  // not be taken in).
  virtual void OnError(CommandBlock* block, std::uint32_t error) = 0;
  // A reply chunk of the protocol's type with object code 0 and no extra data. A protocol may
  // give none for a request that has no reply of its own: the base's chunk answers it.
  virtual std::unique_ptr<SerialCommandBlock> CreateReplyBlock(CommandBlock* request,
                                                               std::int32_t maximum_block_size,
                                                               std::uint32_t remaining_length,
                                                               std::uint32_t total_length,
                                                               std::uint32_t error);

  void OnRequest(CommandBlock* block) override;
  void OnReply(CommandBlock* block) override;
  void OnErrorReply(CommandBlock* block) override;
  // Answers with error -1.
  void OnUnexpectedRequest(CommandBlock* block) override;
  // One 51-byte chunk carrying `error`.
  void SendErrorReply(CommandBlock* request, std::uint32_t error);

 protected:
  // Serving side: runs `write`; an archive or memory exception refuses the request with
  // ERROR_NOT_ENOUGH_MEMORY.
  static bool WriteOrRefuse(const std::function<void()>& write, std::uint32_t& error);
  // Asking side: runs `read`; an archive exception (a malformed or short reply, whose part read
  // before stays) sets ERROR_INVALID_PARAMETER on the status.
  void ReadOrFlag(const std::function<void()>& read);

 private:
  std::unique_ptr<SerialCommandBlock> MakeReplyBlock(CommandBlock* request,
                                                     std::int32_t maximum,
                                                     std::uint32_t remaining,
                                                     std::uint32_t total,
                                                     std::uint32_t error);
  // Ends an asking exchange whose reply cannot be taken in.
  void FailExchange(CommandBlock* block, std::uint32_t error);
  bool Append(const SerialCommandBlock& chunk);
  void ReadGathered(CommandBlock* block);

  std::unique_ptr<mfc::CMemFile> reply_file_;
  std::uint32_t announced_length_ = 0;
};

#endif  // ENGINE_NETWORK_SERIAL_PROTOCOL_H_
