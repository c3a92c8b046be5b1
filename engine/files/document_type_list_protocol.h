// Block type 8 between two engines: the asking engine gets the document-type list of the other
// machine, which the serving engine sends as the list's archived form.
#ifndef ENGINE_FILES_DOCUMENT_TYPE_LIST_PROTOCOL_H_
#define ENGINE_FILES_DOCUMENT_TYPE_LIST_PROTOCOL_H_

#include <cstdint>

#include "engine/files/document_type_list.h"
#include "engine/network/serial_protocol.h"

class DocumentTypeListProtocol : public SerialProtocol {
 public:
  explicit DocumentTypeListProtocol(const StatusPtr& status = StatusPtr());
  ~DocumentTypeListProtocol() override;

  // Asks for the other machine's list, to be read into `list` (kept until the reply is read);
  // `completion` is notified when the exchange ends. False when the request was not sent.
  bool Request(const NetworkCommand& completion, const DocumentTypeListPtr& list);

  std::int32_t GetBlockType() const override;
  // Serves the current executor's list, prepared first and filled from this machine's registry
  // when it is still empty; without an executor, or when the list cannot be written, it refuses
  // with ERROR_NOT_ENOUGH_MEMORY.
  bool WriteObject(CommandBlock* request, mfc::CArchive& archive, std::uint32_t& error) override;
  // Reads the reply into the kept list and lets it go; a malformed reply keeps the pairs read
  // before it and sets ERROR_INVALID_PARAMETER on the status.
  void ReadObject(CommandBlock* reply, mfc::CArchive& archive) override;
  void OnError(CommandBlock* block, std::uint32_t error) override;

 protected:
  const char* GetClassName() const override { return "DocumentTypeListProtocol"; }

 private:
  DocumentTypeListPtr list_;
};

#endif  // ENGINE_FILES_DOCUMENT_TYPE_LIST_PROTOCOL_H_
