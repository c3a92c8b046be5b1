// Dial-up (remote access) phonebook entries of the machine, in the default phonebook of the
// Windows version it claims: on 9x each entry's record in the user's "RemoteAccess\Addresses"
// key, on the NT family a section of "rasphone.pbk" (NT 4: "<system>\RAS"; 2000 and XP: the
// common application data's "Microsoft\Network\Connections\Pbk") with one key per field. The
// entry record is the ANSI RASENTRY of that version; each version knows its own size and those
// of earlier versions.
#ifndef PLATFORM_WIN_RAS_H_
#define PLATFORM_WIN_RAS_H_

#include "platform/com/guid.h"
#include "platform/win/types.h"

namespace win {

inline constexpr DWORD ERROR_BUFFER_TOO_SMALL = 603;
inline constexpr DWORD ERROR_CANNOT_OPEN_PHONEBOOK = 621;
inline constexpr DWORD ERROR_CANNOT_FIND_PHONEBOOK_ENTRY = 623;
inline constexpr DWORD ERROR_INVALID_SIZE = 632;

inline constexpr int RAS_MaxAreaCode = 10;
inline constexpr int RAS_MaxPhoneNumber = 128;
inline constexpr int RAS_MaxDeviceType = 16;
inline constexpr int RAS_MaxDeviceName = 128;
inline constexpr int RAS_MaxPadType = 32;
inline constexpr int RAS_MaxX25Address = 200;
inline constexpr int RAS_MaxFacilities = 200;
inline constexpr int RAS_MaxUserData = 200;
inline constexpr int RAS_MaxDnsSuffix = 256;
inline constexpr int RAS_MaxEntryName = 256;
inline constexpr int RAS_MaxPath = 260;

struct RASIPADDR {
  BYTE a, b, c, d;
};

// The record of Windows XP; earlier versions' records are its first 1768 (95, 98, Me), 1796
// (NT 4) and 2088 (2000) bytes.
struct RASENTRY {
  DWORD dwSize;
  DWORD dwfOptions;
  DWORD dwCountryID;
  DWORD dwCountryCode;
  char szAreaCode[RAS_MaxAreaCode + 1];
  char szLocalPhoneNumber[RAS_MaxPhoneNumber + 1];
  DWORD dwAlternateOffset;
  RASIPADDR ipaddr;
  RASIPADDR ipaddrDns;
  RASIPADDR ipaddrDnsAlt;
  RASIPADDR ipaddrWins;
  RASIPADDR ipaddrWinsAlt;
  DWORD dwFrameSize;
  DWORD dwfNetProtocols;
  DWORD dwFramingProtocol;
  char szScript[RAS_MaxPath];
  char szAutodialDll[RAS_MaxPath];
  char szAutodialFunc[RAS_MaxPath];
  char szDeviceType[RAS_MaxDeviceType + 1];
  char szDeviceName[RAS_MaxDeviceName + 1];
  char szX25PadType[RAS_MaxPadType + 1];
  char szX25Address[RAS_MaxX25Address + 1];
  char szX25Facilities[RAS_MaxFacilities + 1];
  char szX25UserData[RAS_MaxUserData + 1];
  DWORD dwChannels;
  DWORD dwReserved1;
  DWORD dwReserved2;
  // NT 4 on.
  DWORD dwSubEntries;
  DWORD dwDialMode;
  DWORD dwDialExtraPercent;
  DWORD dwDialExtraSampleSeconds;
  DWORD dwHangUpExtraPercent;
  DWORD dwHangUpExtraSampleSeconds;
  DWORD dwIdleDisconnectSeconds;
  // 2000 on.
  DWORD dwType;
  DWORD dwEncryptionType;
  DWORD dwCustomAuthKey;
  GUID guidId;
  char szCustomDialDll[RAS_MaxPath];
  DWORD dwVpnStrategy;
  // XP.
  DWORD dwfOptions2;
  DWORD dwfOptions3;
  char szDnsSuffix[RAS_MaxDnsSuffix];
  DWORD dwTcpWindowSize;
  char szPrerequisitePbk[RAS_MaxPath];
  char szPrerequisiteEntry[RAS_MaxEntryName + 1];
  DWORD dwRedialCount;
  DWORD dwRedialPause;
};
static_assert(sizeof(RASENTRY) == 2884);

// The record size of the machine's Windows version.
DWORD RasEntrySize();

// `phonebook` null: the default phonebook (9x takes no other). With `entry` null or *size too
// small (a null record asks for the size): ERROR_BUFFER_TOO_SMALL and *size set to the version's
// record size. A record whose dwSize the version does not know: ERROR_INVALID_SIZE. Device
// information is not kept: *device_info_size is set to 0.
DWORD RasGetEntryProperties(const char* phonebook,
                            const char* entry,
                            RASENTRY* record,
                            DWORD* size,
                            BYTE* device_info,
                            DWORD* device_info_size);
// Creates or replaces the entry from the first `size` bytes of `record` (`size` at least its
// dwSize).
DWORD RasSetEntryProperties(const char* phonebook,
                            const char* entry,
                            const RASENTRY* record,
                            DWORD size,
                            const BYTE* device_info,
                            DWORD device_info_size);

}  // namespace win

#endif  // PLATFORM_WIN_RAS_H_
