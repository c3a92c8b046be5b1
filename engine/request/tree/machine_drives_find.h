// The find of a file or folder tree of this machine: another find's entries, without the drives
// whose folder leads outside the machine (such as a drive that maps the host's whole file
// system), so that a tree request never walks anything but the machine's own drives.
#ifndef ENGINE_REQUEST_TREE_MACHINE_DRIVES_FIND_H_
#define ENGINE_REQUEST_TREE_MACHINE_DRIVES_FIND_H_

#include <bitset>
#include <string_view>

#include "engine/storage/kyv_find.h"

class MachineDrivesFind : public KYVFind {
 public:
  // `find` chooses the entries (none: every entry); the machine's drives are looked up now.
  explicit MachineDrivesFind(const KYVFindPtr& find);

  // Whether `path` ("C:", "C:\...") lies on one of the machine's own drives; a path without a
  // drive letter does.
  bool IsOnMachineDrive(std::string_view path) const;

  bool Matches(const KYV& entry) const override;
  KYVFindPtr Clone() const override;
  bool IsContainersOnly() const override;
  void SetContainersOnly(bool on) override;
  bool IsSelectedOnly() const override;
  void SetSelectedOnly(bool on) override;

 private:
  KYVFindPtr find_;
  // Bit 0 for A: ...
  std::bitset<26> machine_drives_;
};

#endif  // ENGINE_REQUEST_TREE_MACHINE_DRIVES_FIND_H_
