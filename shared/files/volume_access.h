// A drive or network volume: its type (floppy and RAM-disk detection included), label, space and
// network connection. Operations never throw; a failing one records its Win32 error.
#ifndef SHARED_FILES_VOLUME_ACCESS_H_
#define SHARED_FILES_VOLUME_ACCESS_H_

#include <cstdint>
#include <string>

#include "platform/win/types.h"
#include "shared/errors/system_error.h"
#include "shared/paths/unc_path.h"

class VolumeAccess {
 public:
  // Drive numbers besides 1 (A) to 26 (Z).
  static constexpr int kCurrentDrive = 0;
  static constexpr int kNetworkVolume = 27;
  static constexpr int kNoDrive = -1;

  // Type codes.
  enum Type {
    kUnknown = 0,
    kRemovable = 1,
    kFixed = 2,
    kRemote = 3,
    kCdRom = 4,
    kRamDisk = 5,
    kFloppy = 6
  };

  explicit VolumeAccess(int drive = kNoDrive);
  // A UNC path is cut to its share root; any other text gives the drive of its first character.
  explicit VolumeAccess(const std::string& text);
  VolumeAccess(const VolumeAccess& other) = default;
  VolumeAccess& operator=(const VolumeAccess& other) = default;
  virtual ~VolumeAccess();

  virtual std::string GetNetworkUser();
  virtual void SetDrive(int drive);
  virtual int Drive() const { return drive_; }
  virtual bool operator==(const VolumeAccess& other) const;
  virtual bool IsValid() const;
  virtual void SetDriveLetter(const std::string& text);
  virtual std::string GetDriveRoot() const;
  virtual void SetUNCPath(const UNCPath& path);
  virtual UNCPath GetUNCPath();
  virtual void Set(const std::string& text);
  virtual std::string Root();
  virtual std::string GetNetworkProvider();
  virtual int Type();

  static VolumeAccess CurrentDrive();
  int GetEffectiveDrive() const;
  bool Exists() { return Type() != kUnknown; }
  bool IsReady();
  bool IsCurrentDrive() const;
  bool GetSpace(std::uint64_t* free_bytes, std::uint64_t* total_bytes);
  std::uint64_t GetFreeSpace();
  std::uint64_t GetTotalSpace();
  std::string GetLabel();
  bool SetLabel(const std::string& label);
  bool HasPersistentAcls();
  bool MakeCurrent();
  bool Connect(const std::string& remote, win::HWND window, bool remember);
  bool Disconnect(bool forget, bool force);
  const SystemError& GetLastError() const { return error_; }

  // Diameter in hundredths of an inch of the floppy disk drive `drive`; 0 for no floppy.
  static int FloppySize(int drive);

 protected:
  // Keeps `error` as the volume's last error; true for NO_ERROR.
  bool Record(win::DWORD error);

 private:
  std::string LocalName() const;

  int drive_ = kNoDrive;
  UNCPath unc_path_;
  SystemError error_;
};

#endif  // SHARED_FILES_VOLUME_ACCESS_H_
