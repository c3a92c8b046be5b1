// Walks the drives that exist, in letter order; the position is a VolumeAccess whose drive is -1
// at the end.
#ifndef SHARED_FILES_VOLUME_ACCESS_ITERATOR_H_
#define SHARED_FILES_VOLUME_ACCESS_ITERATOR_H_

#include "shared/files/volume_access.h"

class VolumeAccessIterator {
 public:
  // At the first drive that exists.
  VolumeAccessIterator();
  VolumeAccessIterator(const VolumeAccessIterator& other) = default;
  VolumeAccessIterator& operator=(const VolumeAccessIterator& other) = default;
  virtual ~VolumeAccessIterator();

  virtual const VolumeAccess& Current() const { return current_; }
  virtual bool Previous();
  virtual bool Next();
  virtual bool operator==(const VolumeAccessIterator& other) const;
  virtual bool IsValid() const;
  // False, and the end, when that volume does not exist.
  virtual bool SetTo(const VolumeAccess& volume);
  virtual bool Last();
  virtual bool First();

  VolumeAccessIterator operator++(int);
  VolumeAccessIterator operator--(int);
  VolumeAccessIterator& operator++() {
    Next();
    return *this;
  }
  VolumeAccessIterator& operator--() {
    Previous();
    return *this;
  }

  static VolumeAccessIterator LastDrive();

 private:
  // The first drive that exists in [from, to] going by `step`; the end when none does.
  bool MoveTo(int from, int to, int step);

  VolumeAccess current_;
};

#endif  // SHARED_FILES_VOLUME_ACCESS_ITERATOR_H_
