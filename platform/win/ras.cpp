#include "platform/win/ras.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win/error.h"
#include "platform/win/files.h"
#include "platform/win/machine_info.h"
#include "platform/win/profile.h"
#include "platform/win/registry.h"
#include "platform/win/registry_values.h"
#include "platform/win/shell_folders.h"

namespace win {
namespace {

constexpr DWORD k9xSize = 1768;
constexpr DWORD kNt4Size = 1796;
constexpr DWORD k2000Size = 2088;
constexpr DWORD kXpSize = sizeof(RASENTRY);
constexpr DWORD kKnownSizes[] = {k9xSize, kNt4Size, k2000Size, kXpSize};

constexpr char k9xEntriesKey[] = "RemoteAccess\\Addresses";

// How a field is kept as the text of a phonebook key.
enum class Kind { kNumber, kText, kAddress, kGuid };
struct Field {
  const char* key;
  std::size_t offset;
  std::size_t size;
  Kind kind;
};
#define RAS_FIELD(key, member, kind)                                \
  Field {                                                           \
    key, offsetof(RASENTRY, member), sizeof(RASENTRY::member), kind \
  }
const Field kFields[] = {
    RAS_FIELD("Options", dwfOptions, Kind::kNumber),
    RAS_FIELD("CountryID", dwCountryID, Kind::kNumber),
    RAS_FIELD("CountryCode", dwCountryCode, Kind::kNumber),
    RAS_FIELD("AreaCode", szAreaCode, Kind::kText),
    RAS_FIELD("PhoneNumber", szLocalPhoneNumber, Kind::kText),
    RAS_FIELD("IpAddress", ipaddr, Kind::kAddress),
    RAS_FIELD("IpDnsAddress", ipaddrDns, Kind::kAddress),
    RAS_FIELD("IpDns2Address", ipaddrDnsAlt, Kind::kAddress),
    RAS_FIELD("IpWinsAddress", ipaddrWins, Kind::kAddress),
    RAS_FIELD("IpWins2Address", ipaddrWinsAlt, Kind::kAddress),
    RAS_FIELD("FrameSize", dwFrameSize, Kind::kNumber),
    RAS_FIELD("NetProtocols", dwfNetProtocols, Kind::kNumber),
    RAS_FIELD("FramingProtocol", dwFramingProtocol, Kind::kNumber),
    RAS_FIELD("Script", szScript, Kind::kText),
    RAS_FIELD("AutodialDll", szAutodialDll, Kind::kText),
    RAS_FIELD("AutodialFunc", szAutodialFunc, Kind::kText),
    RAS_FIELD("DeviceType", szDeviceType, Kind::kText),
    RAS_FIELD("Device", szDeviceName, Kind::kText),
    RAS_FIELD("X25Pad", szX25PadType, Kind::kText),
    RAS_FIELD("X25Address", szX25Address, Kind::kText),
    RAS_FIELD("X25Facilities", szX25Facilities, Kind::kText),
    RAS_FIELD("X25UserData", szX25UserData, Kind::kText),
    RAS_FIELD("Channels", dwChannels, Kind::kNumber),
    RAS_FIELD("SubEntries", dwSubEntries, Kind::kNumber),
    RAS_FIELD("DialMode", dwDialMode, Kind::kNumber),
    RAS_FIELD("DialPercent", dwDialExtraPercent, Kind::kNumber),
    RAS_FIELD("DialSeconds", dwDialExtraSampleSeconds, Kind::kNumber),
    RAS_FIELD("HangUpPercent", dwHangUpExtraPercent, Kind::kNumber),
    RAS_FIELD("HangUpSeconds", dwHangUpExtraSampleSeconds, Kind::kNumber),
    RAS_FIELD("IdleDisconnectSeconds", dwIdleDisconnectSeconds, Kind::kNumber),
    RAS_FIELD("Type", dwType, Kind::kNumber),
    RAS_FIELD("DataEncryption", dwEncryptionType, Kind::kNumber),
    RAS_FIELD("CustomAuthKey", dwCustomAuthKey, Kind::kNumber),
    RAS_FIELD("Guid", guidId, Kind::kGuid),
    RAS_FIELD("CustomDialDll", szCustomDialDll, Kind::kText),
    RAS_FIELD("VpnStrategy", dwVpnStrategy, Kind::kNumber),
    RAS_FIELD("Options2", dwfOptions2, Kind::kNumber),
    RAS_FIELD("Options3", dwfOptions3, Kind::kNumber),
    RAS_FIELD("DnsSuffix", szDnsSuffix, Kind::kText),
    RAS_FIELD("TcpWindowSize", dwTcpWindowSize, Kind::kNumber),
    RAS_FIELD("PrerequisitePbk", szPrerequisitePbk, Kind::kText),
    RAS_FIELD("PrerequisiteEntry", szPrerequisiteEntry, Kind::kText),
    RAS_FIELD("RedialAttempts", dwRedialCount, Kind::kNumber),
    RAS_FIELD("RedialSeconds", dwRedialPause, Kind::kNumber),
};
#undef RAS_FIELD

bool IsKnownSize(DWORD size) {
  for (DWORD known : kKnownSizes) {
    if (known == size)
      return size <= RasEntrySize();
  }
  return false;
}

std::string DefaultPhonebook() {
  const MachineVersion version = ReadMachineVersion();
  if (version.major < 5)
    return SystemDirectoryPath() + "\\RAS\\rasphone.pbk";
  char common[MAX_PATH] = {};
  SHGetSpecialFolderPath(nullptr, common, CSIDL_COMMON_APPDATA, TRUE);
  return std::string(common) + "\\Microsoft\\Network\\Connections\\Pbk\\rasphone.pbk";
}

std::string FieldText(const BYTE* at, const Field& field) {
  switch (field.kind) {
    case Kind::kNumber: {
      DWORD number = 0;
      std::memcpy(&number, at, sizeof number);
      return std::to_string(number);
    }
    case Kind::kText:
      return std::string(reinterpret_cast<const char*>(at),
                         strnlen(reinterpret_cast<const char*>(at), field.size - 1));
    case Kind::kAddress: {
      char text[16];
      std::snprintf(text, sizeof text, "%u.%u.%u.%u", at[0], at[1], at[2], at[3]);
      return text;
    }
    case Kind::kGuid: {
      std::string hex;
      for (std::size_t i = 0; i < field.size; ++i) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02X", at[i]);
        hex += pair;
      }
      return hex;
    }
  }
  return "";
}

void ReadField(const std::string& text, BYTE* at, const Field& field) {
  switch (field.kind) {
    case Kind::kNumber: {
      const DWORD number = static_cast<DWORD>(std::strtoul(text.c_str(), nullptr, 10));
      std::memcpy(at, &number, sizeof number);
      break;
    }
    case Kind::kText:
      std::memcpy(at, text.c_str(), std::min(text.size(), field.size - 1));
      break;
    case Kind::kAddress: {
      unsigned parts[4] = {};
      if (std::sscanf(text.c_str(), "%u.%u.%u.%u", &parts[0], &parts[1], &parts[2], &parts[3]) ==
          4) {
        for (int i = 0; i < 4; ++i)
          at[i] = static_cast<BYTE>(parts[i]);
      }
      break;
    }
    case Kind::kGuid:
      for (std::size_t i = 0; i < field.size && 2 * i + 1 < text.size(); ++i)
        at[i] = static_cast<BYTE>(std::strtoul(text.substr(2 * i, 2).c_str(), nullptr, 16));
      break;
  }
}

// The entry's record of `size` bytes; nothing when the phonebook has no such entry.
bool ReadEntry(const std::string& phonebook, const std::string& entry, BYTE* record, DWORD size) {
  if (!ReadMachineVersion().nt) {
    auto data = ReadRegistryValue(HKEY_CURRENT_USER, k9xEntriesKey, entry.c_str());
    if (!data || data->type != REG_BINARY)
      return false;
    std::memcpy(record, data->bytes.data(), std::min<std::size_t>(size, data->bytes.size()));
    return true;
  }
  std::vector<char> keys(64 * 1024);
  if (GetPrivateProfileString(entry.c_str(), nullptr, "", keys.data(),
                              static_cast<DWORD>(keys.size()), phonebook.c_str()) == 0)
    return false;
  std::vector<char> value(RAS_MaxPath + 1);
  for (const Field& field : kFields) {
    if (field.offset + field.size > size)
      continue;
    const DWORD length =
        GetPrivateProfileString(entry.c_str(), field.key, "", value.data(),
                                static_cast<DWORD>(value.size()), phonebook.c_str());
    if (length > 0)
      ReadField(std::string(value.data(), length), record + field.offset, field);
  }
  return true;
}

// Makes the folders above `file` that are missing.
void CreateFoldersOf(const std::string& file) {
  for (std::size_t at = file.find('\\', 3); at != std::string::npos; at = file.find('\\', at + 1))
    CreateDirectory(file.substr(0, at).c_str(), nullptr);
}

bool WriteEntry(const std::string& phonebook,
                const std::string& entry,
                const BYTE* record,
                DWORD size) {
  if (!ReadMachineVersion().nt) {
    HKEY key = nullptr;
    if (RegCreateKeyEx(HKEY_CURRENT_USER, k9xEntriesKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                       &key, nullptr) != ERROR_SUCCESS)
      return false;
    const bool written =
        RegSetValueEx(key, entry.c_str(), 0, REG_BINARY, record, size) == ERROR_SUCCESS;
    RegCloseKey(key);
    return written;
  }
  CreateFoldersOf(phonebook);
  WritePrivateProfileString(entry.c_str(), nullptr, nullptr, phonebook.c_str());
  for (const Field& field : kFields) {
    if (field.offset + field.size > size)
      continue;
    if (!WritePrivateProfileString(entry.c_str(), field.key,
                                   FieldText(record + field.offset, field).c_str(),
                                   phonebook.c_str()))
      return false;
  }
  return true;
}

}  // namespace

DWORD RasEntrySize() {
  const MachineVersion version = ReadMachineVersion();
  if (!version.nt)
    return k9xSize;
  if (version.major < 5)
    return kNt4Size;
  return version.minor == 0 ? k2000Size : kXpSize;
}

DWORD RasGetEntryProperties(const char* phonebook,
                            const char* entry,
                            RASENTRY* record,
                            DWORD* size,
                            BYTE*,
                            DWORD* device_info_size) {
  if (!size)
    return ERROR_INVALID_PARAMETER;
  if (device_info_size)
    *device_info_size = 0;
  const DWORD needed = RasEntrySize();
  if (!entry || !record || *size < needed) {
    *size = needed;
    return ERROR_BUFFER_TOO_SMALL;
  }
  if (!IsKnownSize(record->dwSize))
    return ERROR_INVALID_SIZE;
  const std::string book = phonebook && *phonebook ? phonebook : DefaultPhonebook();
  const DWORD record_size = record->dwSize;
  std::vector<BYTE> read(record_size, 0);
  if (!ReadEntry(book, entry, read.data(), record_size))
    return ERROR_CANNOT_FIND_PHONEBOOK_ENTRY;
  std::memcpy(record, read.data(), record_size);
  record->dwSize = record_size;
  return ERROR_SUCCESS;
}

DWORD RasSetEntryProperties(const char* phonebook,
                            const char* entry,
                            const RASENTRY* record,
                            DWORD size,
                            const BYTE*,
                            DWORD) {
  if (!entry || !*entry)
    return ERROR_INVALID_NAME;
  if (!record || !IsKnownSize(record->dwSize) || size < record->dwSize)
    return ERROR_INVALID_SIZE;
  const std::string book = phonebook && *phonebook ? phonebook : DefaultPhonebook();
  return WriteEntry(book, entry, reinterpret_cast<const BYTE*>(record), record->dwSize)
             ? ERROR_SUCCESS
             : ERROR_CANNOT_OPEN_PHONEBOOK;
}

}  // namespace win
