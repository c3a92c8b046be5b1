// Reads arbitrary bytes as a received remote-storage block (type 5) and as a script block (type
// 7), the way each side reads what the other machine sent: requests' paths and records, data
// replies, list entries and script lists.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/executor/script_command_block.h"
#include "engine/storage/file_kyv.h"
#include "engine/storage/remote_storage_command_block.h"
#include "engine/storage/value_kyv.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 32 || size > 8192)
    return 0;
  std::vector<std::uint8_t> bytes(data, data + size);
  const auto length = static_cast<std::int32_t>(size);
  RemoteStorageCommandBlock remote(bytes.data(), length, false);
  remote.SetSize(length);
  std::size_t total = 0;
  if (remote.IsValid()) {
    std::string text;
    FileKYV file;
    ValueKYV value;
    total +=
        remote.ReadPath(text) + remote.ReadFileItem(text, file) + remote.ReadValueItem(text, value);
    const std::uint8_t* chunk = nullptr;
    std::uint32_t chunk_length = 0;
    if (remote.GetData(&chunk, &chunk_length) && chunk_length > 0)
      total += chunk[chunk_length - 1];
    std::vector<FileKYV> files;
    std::vector<ValueKYV> values;
    remote.ReadFileEntries(files);
    remote.ReadValueEntries(values);
    total += files.size() + values.size();
  }
  ScriptCommandBlock script(bytes.data(), length, false);
  std::string name;
  total += script.ReadName(name);
  ScriptInformationList scripts;
  script.ReadEntries(scripts);
  total += scripts.size();
  return total == 1 ? 1 : 0;
}
