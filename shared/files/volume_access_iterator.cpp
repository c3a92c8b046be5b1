#include "shared/files/volume_access_iterator.h"

VolumeAccessIterator::VolumeAccessIterator() {
  First();
}

VolumeAccessIterator::~VolumeAccessIterator() = default;

bool VolumeAccessIterator::MoveTo(int from, int to, int step) {
  for (int drive = from; step > 0 ? drive <= to : drive >= to; drive += step) {
    VolumeAccess volume(drive);
    if (volume.Exists()) {
      current_ = volume;
      return true;
    }
  }
  current_ = VolumeAccess(VolumeAccess::kNoDrive);
  return false;
}

bool VolumeAccessIterator::Next() {
  return MoveTo(current_.Drive() + 1, 26, 1);
}

bool VolumeAccessIterator::Previous() {
  return MoveTo(current_.Drive() - 1, 1, -1);
}

bool VolumeAccessIterator::operator==(const VolumeAccessIterator& other) const {
  return current_ == other.current_;
}

bool VolumeAccessIterator::IsValid() const {
  return current_.IsValid();
}

bool VolumeAccessIterator::SetTo(const VolumeAccess& volume) {
  current_ = volume;
  if (current_.Exists())
    return true;
  current_ = VolumeAccess(VolumeAccess::kNoDrive);
  return false;
}

bool VolumeAccessIterator::Last() {
  for (int drive = 26; drive >= 1; --drive) {
    if (SetTo(VolumeAccess(drive)))
      break;
  }
  return IsValid();
}

bool VolumeAccessIterator::First() {
  current_ = VolumeAccess(VolumeAccess::kCurrentDrive);
  Next();
  return IsValid();
}

VolumeAccessIterator VolumeAccessIterator::operator++(int) {
  VolumeAccessIterator before = *this;
  Next();
  return before;
}

VolumeAccessIterator VolumeAccessIterator::operator--(int) {
  VolumeAccessIterator before = *this;
  Previous();
  return before;
}

VolumeAccessIterator VolumeAccessIterator::LastDrive() {
  VolumeAccessIterator iterator;
  iterator.Last();
  return iterator;
}
