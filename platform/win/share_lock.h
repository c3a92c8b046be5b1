// Windows share modes between every open of a file on one machine, in this process and in
// others: each open records, as byte-range locks of its own open file description on the host
// file, which access it holds and which sharing it denies. The locks vanish with the descriptor,
// so a process that ends releases its shares.
#ifndef PLATFORM_WIN_SHARE_LOCK_H_
#define PLATFORM_WIN_SHARE_LOCK_H_

#include "platform/win/types.h"

namespace win {

struct ShareRequest {
  bool read = false;
  bool write = false;
  bool del = false;
  DWORD share_mode = 0;  // FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE
};

// Holds the machine-wide gate that orders share checks, while it lives.
class ShareGate {
 public:
  ShareGate();
  ~ShareGate();
  ShareGate(const ShareGate&) = delete;
  ShareGate& operator=(const ShareGate&) = delete;

 private:
  int fd_ = -1;
};

// Under a gate: whether `request` is compatible with every other open of the file behind `fd`.
bool ShareAllowed(int fd, const ShareRequest& request);

// Under a gate: records `request` as held by `fd` (which must be open for reading).
void RecordShare(int fd, const ShareRequest& request);

}  // namespace win

#endif  // PLATFORM_WIN_SHARE_LOCK_H_
