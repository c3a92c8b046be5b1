// One drive letter of a user's remembered network connections, read from that user's registry
// (the loaded hive of a profile that is not logged on) and seen as a volume, with an iterator
// over the letters that hold one. Windows restores these connections at the user's next logon.
#ifndef ENGINE_ACCOUNTS_PERSONAL_VOLUME_ACCESS_H_
#define ENGINE_ACCOUNTS_PERSONAL_VOLUME_ACCESS_H_

#include <string>

#include "shared/files/volume_access.h"
#include "shared/files/volume_access_iterator.h"

class PersonalVolumeAccess : public VolumeAccess {
 public:
  // `root` is the user's root key (not owned).
  PersonalVolumeAccess(int drive, win::HKEY root);
  PersonalVolumeAccess(const std::string& drive, win::HKEY root);
  PersonalVolumeAccess(const PersonalVolumeAccess& other) = default;
  PersonalVolumeAccess& operator=(const PersonalVolumeAccess& other) = default;

  std::string GetNetworkUser() override;
  // Forgets what was read, then the base behaviour.
  void SetDrive(int drive) override;
  bool operator==(const VolumeAccess& other) const override;
  // Drives 1 (A) to 26 (Z).
  bool IsValid() const override;
  // The remembered path is read, never set this way.
  void SetUNCPath(const UNCPath& path) override;
  UNCPath GetUNCPath() override;
  std::string Root() override;
  std::string GetNetworkProvider() override;
  // Remote when a UNC path and a provider are remembered, else unknown.
  int Type() override;

  // "Network\<letter>" on Windows NT, "Network\Persistent\<letter>" on the others.
  std::string EntryPath() const;
  // Reads provider, remote path and user name; false (error 13 for an incomplete entry) unless
  // all three are texts, the provider is not empty and the path is a UNC path.
  bool Load();
  // Remembers the connection for the user: the provider name translated for the running system
  // (the entry's own when none is given), the logged-on user when no user name is given.
  bool Remember(const UNCPath& remote_path,
                const std::string& user_name,
                const std::string& provider_name);
  // Deletes the entry's key.
  bool Forget();
  bool Save();

  win::HKEY GetRootKey() const { return root_; }

 private:
  // Reads the entry once; true when it is complete.
  bool EnsureLoaded();
  void ClearTexts();

  win::HKEY root_;
  std::string user_name_;
  std::string provider_name_;
  UNCPath remote_path_;
  bool loaded_ = false;
};

// The drives of one user's remembered network connections, in letter order.
class PersonalVolumeAccessIterator : public VolumeAccessIterator {
 public:
  explicit PersonalVolumeAccessIterator(win::HKEY root);
  PersonalVolumeAccessIterator(const PersonalVolumeAccessIterator& other) = default;
  PersonalVolumeAccessIterator& operator=(const PersonalVolumeAccessIterator& other) = default;

  const VolumeAccess& Current() const override { return current_; }
  bool Previous() override;
  bool Next() override;
  bool IsValid() const override;
  // False, and the end, when the user has no connection on that drive.
  bool SetTo(const VolumeAccess& volume) override;
  bool Last() override;
  bool First() override;

  PersonalVolumeAccess& GetVolume() { return current_; }

 private:
  // The first drive in [from, to] going by `step` that holds a connection; else the end.
  bool MoveTo(int from, int to, int step);
  void Invalidate();

  PersonalVolumeAccess current_;
};

#endif  // ENGINE_ACCOUNTS_PERSONAL_VOLUME_ACCESS_H_
