// Bytes, and the bytes an object writes into an archive, as lower-case hex: how netpeer prints
// what it received and how tests write what they expect of it.
#ifndef ENGINE_NETWORK_TESTING_ARCHIVE_HEX_H_
#define ENGINE_NETWORK_TESTING_ARCHIVE_HEX_H_

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/mfc/archive.h"
#include "platform/mfc/mem_file.h"

inline std::string HexOf(std::string_view bytes) {
  std::string hex;
  for (unsigned char byte : bytes) {
    char text[3];
    std::snprintf(text, sizeof text, "%02x", byte);
    hex += text;
  }
  return hex;
}

template <class Write>
std::string ArchiveHex(Write write) {
  mfc::CMemFile file;
  {
    mfc::CArchive archive(&file, mfc::CArchive::store);
    write(archive);
    archive.Flush();
  }
  std::string bytes(static_cast<std::size_t>(file.GetLength()), '\0');
  file.SeekToBegin();
  file.Read(bytes.data(), static_cast<win::UINT>(bytes.size()));
  return HexOf(bytes);
}

#endif  // ENGINE_NETWORK_TESTING_ARCHIVE_HEX_H_
