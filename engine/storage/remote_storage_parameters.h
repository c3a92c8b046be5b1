// What a remote storage is made from: the log, and which end of the connection it serves (kind 1
// reads the other machine on the destination; kind 0 writes to it on the source).
#ifndef ENGINE_STORAGE_REMOTE_STORAGE_PARAMETERS_H_
#define ENGINE_STORAGE_REMOTE_STORAGE_PARAMETERS_H_

#include "engine/storage/storage_parameters.h"

class RemoteStorageParameters : public StorageParameters {
 public:
  static constexpr int kSource = 0;
  static constexpr int kDestination = 1;

  explicit RemoteStorageParameters(int kind = kSource, Log* log = nullptr)
      : StorageParameters(log), reads_other_machine_(kind == kDestination) {}

  bool ReadsOtherMachine() const { return reads_other_machine_; }
  void SetReadsOtherMachine(bool reads) { reads_other_machine_ = reads; }

 private:
  bool reads_other_machine_;
};

#endif  // ENGINE_STORAGE_REMOTE_STORAGE_PARAMETERS_H_
