// The strategies that give a Drive mapping of the source machine a letter on the destination:
// the same letter of the same kind, any letter of the same kind, and, for network drives that
// will be connected later, the same letter when free or the next free letter after the local
// drives. The first strategy that finds a letter wins.
#ifndef ENGINE_ACCOUNTS_DRIVE_MAPPING_METHOD_H_
#define ENGINE_ACCOUNTS_DRIVE_MAPPING_METHOD_H_

#include <array>
#include <cstdint>

#include "engine/accounts/path_mapping.h"

class VolumeAccess;

// Used-letter flags by drive number (1 = A ... 26 = Z; 0 is not used).
using UsedLetters = std::array<bool, 27>;

class IDriveMappingMethod {
 public:
  // All borrowed: `probe` is set to the mapping's letter, `candidate` moved over the letters
  // tried; the last local drive and the used letters (either may be null) are shared by the
  // strategies of one run.
  IDriveMappingMethod(VolumeAccess& probe,
                      VolumeAccess& candidate,
                      std::int32_t* last_local_drive,
                      UsedLetters* used_letters)
      : probe_(probe),
        candidate_(candidate),
        last_local_drive_(last_local_drive),
        used_letters_(used_letters) {}
  IDriveMappingMethod(const IDriveMappingMethod&) = delete;
  IDriveMappingMethod& operator=(const IDriveMappingMethod&) = delete;
  virtual ~IDriveMappingMethod() = default;

  // True when the mapping received a destination.
  virtual bool Map(PathMapping& mapping) = 0;

 protected:
  // The probe on the drive letter of the mapping's source.
  void SetProbe(const PathMapping& mapping);
  // For a network mapping, the volume is connected to the mapping's share (case ignored).
  static bool SameShare(VolumeAccess& volume, const PathMapping& mapping);
  void MarkUsed(int drive);
  bool IsUsed(int drive) const;
  // The destination on the letter's root, titled as a network drive of the mapping's share.
  void TakeFicticious(PathMapping& mapping, int drive);

  VolumeAccess& probe_;
  VolumeAccess& candidate_;
  std::int32_t* last_local_drive_;
  UsedLetters* used_letters_;
};

// The same letter, with a volume of the same kind (and, for a network drive, the same share).
class DirectMethod : public IDriveMappingMethod {
 public:
  using IDriveMappingMethod::IDriveMappingMethod;
  bool Map(PathMapping& mapping) override;
};

// The first letter from A with a volume of the same kind (and share). Used letters are not
// consulted: two source drives can land on one letter.
class IndirectMethod : public IDriveMappingMethod {
 public:
  using IDriveMappingMethod::IDriveMappingMethod;
  bool Map(PathMapping& mapping) override;
};

// A network drive keeps its letter when the letter is free.
class DirectFicticiousMethod : public IDriveMappingMethod {
 public:
  using IDriveMappingMethod::IDriveMappingMethod;
  bool Map(PathMapping& mapping) override;
};

// A network drive takes its own letter or the first free one after the last local drive.
class IndirectFicticiousMethod : public IDriveMappingMethod {
 public:
  using IDriveMappingMethod::IDriveMappingMethod;
  bool Map(PathMapping& mapping) override;
};

#endif  // ENGINE_ACCOUNTS_DRIVE_MAPPING_METHOD_H_
