// Block type 13 between two engines: the asking engine gets the file image list of the other
// machine's current executor, which the serving engine sends in its archived form.
#ifndef ENGINE_EXECUTOR_IMAGE_LIST_PROTOCOL_H_
#define ENGINE_EXECUTOR_IMAGE_LIST_PROTOCOL_H_

#include <cstdint>

#include "engine/network/serial_protocol.h"

class QuorFileImageList;

class ImageListProtocol : public SerialProtocol {
 public:
  explicit ImageListProtocol(const StatusPtr& status = StatusPtr());
  ~ImageListProtocol() override;

  // Asks for the other machine's list, to be read into `list` (not owned; it must outlive the
  // exchange). False when the request was not sent.
  bool RequestImageList(const NetworkCommand* completion, QuorFileImageList* list);

  std::int32_t GetBlockType() const override;
  // Serves the current executor's file image list; a list that cannot be written (or no
  // executor) refuses with ERROR_NOT_ENOUGH_MEMORY.
  bool WriteObject(CommandBlock* request, mfc::CArchive& archive, std::uint32_t& error) override;
  // A malformed reply sets ERROR_INVALID_PARAMETER on the status.
  void ReadObject(CommandBlock* reply, mfc::CArchive& archive) override;
  void OnError(CommandBlock* block, std::uint32_t error) override;

 protected:
  const char* GetClassName() const override { return "ImageListProtocol"; }

 private:
  QuorFileImageList* list_ = nullptr;
};

#endif  // ENGINE_EXECUTOR_IMAGE_LIST_PROTOCOL_H_
