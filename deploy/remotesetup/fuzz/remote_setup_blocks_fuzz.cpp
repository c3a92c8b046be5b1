// The waiting side of a remote installation reads what any machine on the network sends: file
// transfer blocks, the offer of files (root, launch file, command line, the listed paths) and the
// ready answer. No input may crash or read outside its bytes, and no accepted path may lead out
// of the receive folder. The first byte chooses what the rest is read as.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "deploy/remotesetup/protocol/dynamic_install_information.h"
#include "deploy/remotesetup/protocol/file_transfer_command_block.h"
#include "deploy/remotesetup/protocol/receive_paths.h"
#include "deploy/remotesetup/protocol/server_ready.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/exception.h"
#include "platform/mfc/mem_file.h"
#include "platform/win/path_resolver.h"

namespace {

constexpr char kReceiveFolder[] = "C:\\TEMP\\Tethra";

// Whether `path`, made full as Windows makes it, lies in the receive folder (a name that Windows
// reduces to nothing, such as "...", names the folder itself).
bool IsBelowReceiveFolder(const std::string& path) {
  auto parsed = win::ParseWindowsPath(path);
  return parsed && parsed->drive == 'C' && parsed->components.size() >= 2 &&
         parsed->components[0] == "TEMP" && parsed->components[1] == "Tethra";
}

void ReadTransferBlock(std::vector<std::uint8_t>& bytes) {
  FileTransferCommandBlock block(bytes.data(), static_cast<std::int32_t>(bytes.size()), false);
  if (!block.IsValid())
    return;
  if (block.IsRequest()) {
    block.GetPath();
    return;
  }
  std::uint32_t sum = block.GetTotalLength() + block.GetError() + block.GetCode();
  for (std::uint32_t i = 0; i < block.GetChunkLength(); ++i)
    sum += block.GetChunk()[i];
  if (sum == 0x12345678)
    bytes.push_back(0);
}

void ReadOffer(std::vector<std::uint8_t>& bytes) {
  mfc::CMemFile file(bytes.data(), static_cast<win::UINT>(bytes.size()));
  DynamicInstallInformation offer;
  try {
    mfc::CArchive archive(&file, mfc::CArchive::load);
    offer.Serialize(archive);
  } catch (const mfc::CException&) {
    return;
  }
  for (const std::string& listed : offer.GetFiles()) {
    offer.IsListed(listed);
    auto local = GetReceivePath(offer.GetRoot(), listed, kReceiveFolder);
    if (local && !IsBelowReceiveFolder(*local))
      __builtin_trap();
  }
  auto launch = GetLaunchPath(kReceiveFolder, offer.GetLaunchFile());
  if (launch && !IsBelowReceiveFolder(*launch))
    __builtin_trap();
}

void ReadReady(std::vector<std::uint8_t>& bytes) {
  mfc::CMemFile file(bytes.data(), static_cast<win::UINT>(bytes.size()));
  ServerReady ready;
  try {
    mfc::CArchive archive(&file, mfc::CArchive::load);
    ready.Serialize(archive);
  } catch (const mfc::CException&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1)
    return 0;
  std::vector<std::uint8_t> bytes(data + 1, data + size);
  switch (data[0] % 3) {
    case 0:
      ReadTransferBlock(bytes);
      break;
    case 1:
      ReadOffer(bytes);
      break;
    default:
      ReadReady(bytes);
      break;
  }
  return 0;
}
