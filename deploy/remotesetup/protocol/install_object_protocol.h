// The serial protocols of the remote installer: one object per protocol, the installation
// information on block type 3 and ServerReady on block type 4. The serving side serialises its
// object; the asking side reads the answer into its own.
#ifndef DEPLOY_REMOTESETUP_PROTOCOL_INSTALL_OBJECT_PROTOCOL_H_
#define DEPLOY_REMOTESETUP_PROTOCOL_INSTALL_OBJECT_PROTOCOL_H_

#include <cstdint>

#include "engine/network/serial_protocol.h"

class InstallObjectProtocol : public SerialProtocol {
 public:
  // Serialises `object` with `serialize` (the object is not owned and must outlive the protocol).
  template <class Object>
  InstallObjectProtocol(std::int32_t block_type, Object* object, const StatusPtr& status = {})
      : SerialProtocol(status),
        block_type_(block_type),
        object_(object),
        serialize_([](void* target, mfc::CArchive& archive) {
          static_cast<Object*>(target)->Serialize(archive);
        }) {}

  // Works on `connection` rather than on the current executor's.
  void UseConnection(Connection* connection) { given_connection_ = connection; }
  // Asks the other side for its object. False when the request was not sent.
  bool RequestObject(const NetworkCommand* completion);

  std::int32_t GetBlockType() const override { return block_type_; }
  bool AttachConnection() override;
  // An object that cannot be written refuses with ERROR_NOT_ENOUGH_MEMORY.
  bool WriteObject(CommandBlock* request, mfc::CArchive& archive, std::uint32_t& error) override;
  // A malformed answer sets ERROR_INVALID_PARAMETER on the status.
  void ReadObject(CommandBlock* reply, mfc::CArchive& archive) override;
  void OnError(CommandBlock* block, std::uint32_t error) override;

 protected:
  const char* GetClassName() const override { return "InstallObjectProtocol"; }

 private:
  std::int32_t block_type_;
  void* object_;
  void (*serialize_)(void* object, mfc::CArchive& archive);
  Connection* given_connection_ = nullptr;
};

#endif  // DEPLOY_REMOTESETUP_PROTOCOL_INSTALL_OBJECT_PROTOCOL_H_
