#include "shared/files/volume_access.h"

#include <cctype>
#include <vector>

#include "platform/win/device_io.h"
#include "platform/win/error.h"
#include "platform/win/files.h"
#include "platform/win/handle_table.h"
#include "platform/win/library.h"
#include "platform/win/paths.h"
#include "platform/win/system_info.h"
#include "platform/win/volumes.h"
#include "platform/win/wnet.h"

namespace {

constexpr std::uint64_t kRamDiskLimit = 10485760;

using GetDiskFreeSpaceExFunction = win::BOOL (*)(const char*,
                                                 win::ULARGE_INTEGER*,
                                                 win::ULARGE_INTEGER*,
                                                 win::ULARGE_INTEGER*);
using GetResourceInformationFunction = win::DWORD (*)(const win::NETRESOURCE*,
                                                      void*,
                                                      win::DWORD*,
                                                      char**);

}  // namespace

VolumeAccess::VolumeAccess(int drive) : drive_(drive) {}

VolumeAccess::VolumeAccess(const std::string& text) {
  Set(text);
}

VolumeAccess::~VolumeAccess() = default;

bool VolumeAccess::Record(win::DWORD error) {
  error_ = error;
  return error == win::NO_ERROR;
}

std::string VolumeAccess::LocalName() const {
  int drive = GetEffectiveDrive();
  if (drive < 1 || drive > 26)
    return {};
  return std::string(1, static_cast<char>('A' + drive - 1)) + ":";
}

std::string VolumeAccess::GetNetworkUser() {
  std::string local = LocalName();
  if (local.empty()) {
    Record(win::ERROR_INVALID_PARAMETER);
    return {};
  }
  char user[257] = {};
  win::DWORD length = sizeof(user);
  if (!Record(win::WNetGetUser(local.c_str(), user, &length)))
    return {};
  return user;
}

void VolumeAccess::SetDrive(int drive) {
  drive_ = drive;
  unc_path_ = UNCPath();
}

bool VolumeAccess::operator==(const VolumeAccess& other) const {
  return GetEffectiveDrive() == other.GetEffectiveDrive() &&
         unc_path_.GetString() == other.unc_path_.GetString();
}

bool VolumeAccess::IsValid() const {
  return (drive_ >= 0 && drive_ <= 26) || (drive_ == kNetworkVolume && !unc_path_.IsEmpty());
}

void VolumeAccess::SetDriveLetter(const std::string& text) {
  int drive = kNoDrive;
  if (!text.empty() && std::isalpha(static_cast<unsigned char>(text[0])))
    drive = std::toupper(static_cast<unsigned char>(text[0])) - 'A' + 1;
  SetDrive(drive);
}

std::string VolumeAccess::GetDriveRoot() const {
  if (drive_ < 0 || drive_ > 26)
    return {};
  return LocalName() + "\\";
}

void VolumeAccess::SetUNCPath(const UNCPath& path) {
  drive_ = kNetworkVolume;
  unc_path_ = path;
}

UNCPath VolumeAccess::GetUNCPath() {
  if (drive_ == kNetworkVolume)
    return unc_path_;
  std::string local = LocalName();
  if (local.empty())
    return UNCPath();
  char remote[1024] = {};
  win::DWORD length = sizeof(remote);
  if (!Record(win::WNetGetConnection(local.c_str(), remote, &length)))
    return UNCPath();
  return UNCPath(std::string(remote));
}

void VolumeAccess::Set(const std::string& text) {
  UNCPath path(text);
  if (path.IsUNC())
    SetUNCPath(UNCPath(path.GetShareRoot()));
  else
    SetDriveLetter(text);
}

std::string VolumeAccess::Root() {
  return drive_ == kNetworkVolume ? GetUNCPath().GetString() : GetDriveRoot();
}

std::string VolumeAccess::GetNetworkProvider() {
  UNCPath path = GetUNCPath();
  if (!path.IsUNC())
    return {};
  win::HMODULE mpr = win::LoadLibrary("mpr.dll");
  auto query = mpr ? reinterpret_cast<GetResourceInformationFunction>(
                         win::GetProcAddress(mpr, "WNetGetResourceInformationA"))
                   : nullptr;
  if (!query) {
    Record(win::GetLastError());
    if (mpr)
      win::FreeLibrary(mpr);
    return {};
  }
  win::NETRESOURCE resource{};
  resource.dwScope = win::RESOURCE_GLOBALNET;
  std::string remote = path.GetString();
  resource.lpRemoteName = remote.data();
  std::vector<char> buffer(256);
  win::DWORD result = win::ERROR_MORE_DATA;
  std::string provider;
  while (result == win::ERROR_MORE_DATA) {
    win::DWORD size = static_cast<win::DWORD>(buffer.size());
    char* system = nullptr;
    result = query(&resource, buffer.data(), &size, &system);
    if (result == win::ERROR_MORE_DATA)
      buffer.resize(size);
  }
  if (result == win::NO_ERROR) {
    const auto* info = reinterpret_cast<const win::NETRESOURCE*>(buffer.data());
    if (info->lpProvider)
      provider = info->lpProvider;
  }
  Record(result);
  win::FreeLibrary(mpr);
  return provider;
}

int VolumeAccess::Type() {
  if (!IsValid())
    return kUnknown;
  if (drive_ == kNetworkVolume)
    return kRemote;
  switch (win::GetDriveType(GetDriveRoot().c_str())) {
    case win::DRIVE_NO_ROOT_DIR:
      return GetUNCPath().IsEmpty() ? kUnknown : kRemote;
    case win::DRIVE_REMOVABLE:
      return FloppySize(GetEffectiveDrive()) != 0 ? kFloppy : kRemovable;
    case win::DRIVE_FIXED: {
      std::uint64_t total = GetTotalSpace();
      return total > 0 && total < kRamDiskLimit ? kRamDisk : kFixed;
    }
    case win::DRIVE_REMOTE:
      return kRemote;
    case win::DRIVE_CDROM:
      return kCdRom;
    case win::DRIVE_RAMDISK:
      return kRamDisk;
    default:
      return kUnknown;
  }
}

VolumeAccess VolumeAccess::CurrentDrive() {
  return VolumeAccess(win::_getdrive());
}

int VolumeAccess::GetEffectiveDrive() const {
  return drive_ == kCurrentDrive ? win::_getdrive() : drive_;
}

bool VolumeAccess::IsCurrentDrive() const {
  return drive_ >= 0 && drive_ <= 26 && GetEffectiveDrive() == win::_getdrive();
}

bool VolumeAccess::IsReady() {
  if (IsCurrentDrive())
    return true;
  win::UINT mode = win::SetErrorMode(win::SEM_FAILCRITICALERRORS);
  bool ready = win::GetFileAttributes(Root().c_str()) != win::INVALID_FILE_ATTRIBUTES;
  if (!ready)
    Record(win::GetLastError());
  win::SetErrorMode(mode);
  return ready;
}

bool VolumeAccess::GetSpace(std::uint64_t* free_bytes, std::uint64_t* total_bytes) {
  std::uint64_t free_space = 0;
  std::uint64_t total = 0;
  std::string root = Root();
  win::HMODULE kernel = win::GetModuleHandle("Kernel32.dll");
  auto free_space_ex = kernel ? reinterpret_cast<GetDiskFreeSpaceExFunction>(
                                    win::GetProcAddress(kernel, "GetDiskFreeSpaceExA"))
                              : nullptr;
  if (free_space_ex) {
    win::ULARGE_INTEGER caller{};
    win::ULARGE_INTEGER all{};
    if (free_space_ex(root.c_str(), &caller, &all, nullptr)) {
      free_space = caller.QuadPart;
      total = all.QuadPart;
    }
  }
  if (total == 0) {
    win::DWORD sectors = 0, bytes = 0, free_clusters = 0, clusters = 0;
    if (win::GetDiskFreeSpace(root.c_str(), &sectors, &bytes, &free_clusters, &clusters)) {
      free_space = std::uint64_t{sectors} * bytes * free_clusters;
      total = std::uint64_t{sectors} * bytes * clusters;
    }
  }
  if (free_bytes)
    *free_bytes = free_space;
  if (total_bytes)
    *total_bytes = total;
  if (total == 0) {
    Record(win::GetLastError());
    return false;
  }
  return true;
}

std::uint64_t VolumeAccess::GetFreeSpace() {
  std::uint64_t free_bytes = 0;
  GetSpace(&free_bytes, nullptr);
  return free_bytes;
}

std::uint64_t VolumeAccess::GetTotalSpace() {
  std::uint64_t total = 0;
  GetSpace(nullptr, &total);
  return total;
}

std::string VolumeAccess::GetLabel() {
  char label[256] = {};
  if (!win::GetVolumeInformation(Root().c_str(), label, sizeof(label), nullptr, nullptr, nullptr,
                                 nullptr, 0)) {
    Record(win::GetLastError());
    return {};
  }
  return label;
}

bool VolumeAccess::SetLabel(const std::string& label) {
  if (!win::SetVolumeLabel(Root().c_str(), label.empty() ? nullptr : label.c_str()))
    return Record(win::GetLastError());
  return true;
}

bool VolumeAccess::HasPersistentAcls() {
  win::DWORD flags = 0;
  if (!win::GetVolumeInformation(Root().c_str(), nullptr, 0, nullptr, nullptr, &flags, nullptr, 0))
    return Record(win::GetLastError());
  return (flags & win::FS_PERSISTENT_ACLS) != 0;
}

bool VolumeAccess::MakeCurrent() {
  if (drive_ == kCurrentDrive)
    return true;
  std::string local = LocalName();
  if (local.empty() || drive_ == kNetworkVolume)
    return Record(win::ERROR_INVALID_DRIVE);
  if (!win::SetCurrentDirectory(local.c_str()))
    return Record(win::GetLastError());
  return true;
}

bool VolumeAccess::Connect(const std::string& remote, win::HWND window, bool remember) {
  std::string local = drive_ == kNetworkVolume ? std::string() : LocalName();
  std::string target = UNCPath(remote).IsUNC() ? remote : GetUNCPath().GetString();
  win::NETRESOURCE resource{};
  resource.dwType = win::RESOURCETYPE_DISK;
  resource.lpLocalName = local.empty() ? nullptr : local.data();
  resource.lpRemoteName = target.data();
  win::DWORD flags =
      (window ? win::CONNECT_INTERACTIVE : 0) | (remember ? win::CONNECT_UPDATE_PROFILE : 0);
  win::DWORD result = 0;
  return Record(win::WNetUseConnection(window, &resource, nullptr, nullptr, flags, nullptr, nullptr,
                                       &result));
}

bool VolumeAccess::Disconnect(bool forget, bool force) {
  std::string name = drive_ == kNetworkVolume ? unc_path_.GetString() : LocalName();
  return Record(win::WNetCancelConnection2(name.c_str(), forget ? win::CONNECT_UPDATE_PROFILE : 0,
                                           force ? win::TRUE : win::FALSE));
}

int VolumeAccess::FloppySize(int drive) {
  if (drive < 1 || drive > 26)
    return 0;
  std::string device = std::string("\\\\.\\") + static_cast<char>('A' + drive - 1) + ":";
  win::HANDLE handle = win::CreateFile(device.c_str(), 0, win::FILE_SHARE_WRITE, nullptr,
                                       win::OPEN_EXISTING, 0, nullptr);
  if (handle == win::INVALID_HANDLE_VALUE)
    return 0;
  std::vector<win::DISK_GEOMETRY> media(480 / sizeof(win::DISK_GEOMETRY));
  win::DWORD returned = 0;
  bool answered = win::DeviceIoControl(handle, win::IOCTL_DISK_GET_MEDIA_TYPES, nullptr, 0,
                                       media.data(), 480, &returned, nullptr) &&
                  returned >= sizeof(win::DISK_GEOMETRY);
  win::CloseHandle(handle);
  if (!answered)
    return 0;
  win::DWORD type = media[0].MediaType;
  if (type == 1 || (type >= 6 && type <= 10))
    return 525;
  if (type >= 2 && type <= 5)
    return 350;
  return 0;
}
