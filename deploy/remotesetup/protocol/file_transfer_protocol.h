// Block type 2 of the remote installer: the serving side sends the files its installation
// information lists, in chunks of 2048 bytes; the requesting side asks for one file at a time and
// writes the chunks to its local path.
#ifndef DEPLOY_REMOTESETUP_PROTOCOL_FILE_TRANSFER_PROTOCOL_H_
#define DEPLOY_REMOTESETUP_PROTOCOL_FILE_TRANSFER_PROTOCOL_H_

#include <cstdint>
#include <memory>
#include <string>

#include "engine/network/quor_protocol.h"

class DynamicInstallInformation;
class FileTransferCommandBlock;
namespace mfc {
class CFile;
}  // namespace mfc

class FileTransferProtocol : public QuorProtocol {
 public:
  explicit FileTransferProtocol(const StatusPtr& status = StatusPtr());
  ~FileTransferProtocol() override;

  // Works on `connection` rather than on the current executor's.
  void UseConnection(Connection* connection);
  // Serving side: only the files `information` lists are sent (not owned; it must outlive the
  // serving).
  void SetServedFiles(const DynamicInstallInformation* information) { served_ = information; }
  // Requesting side: asks for `remote_path` of the serving side, written to `local_path`; the
  // status takes the serving side's error. False when the request was not sent.
  bool RequestFile(const std::string& remote_path,
                   const std::string& local_path,
                   const NetworkCommand* completion);

  void OnRequest(CommandBlock* block) override;
  void OnReply(CommandBlock* block) override;
  // An error reply: the status takes its error and the exchange completes.
  void OnErrorReply(CommandBlock* block) override;
  // Answered with one error reply carrying error 1.
  void OnUnexpectedRequest(CommandBlock* block) override;
  bool AttachConnection() override;
  std::int32_t GetBlockType() const override;

 protected:
  const char* GetClassName() const override { return "FileTransferProtocol"; }

 private:
  void SendFile(const std::string& path);
  void SendErrorReply(std::uint32_t error);
  void ReceiveChunk(const FileTransferCommandBlock& reply);

  const DynamicInstallInformation* served_ = nullptr;
  Connection* given_connection_ = nullptr;
  std::string local_path_;
  std::unique_ptr<mfc::CFile> local_file_;
};

#endif  // DEPLOY_REMOTESETUP_PROTOCOL_FILE_TRANSFER_PROTOCOL_H_
