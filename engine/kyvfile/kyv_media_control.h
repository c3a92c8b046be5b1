// The KYV file in segment form: the 128-byte KYV header (with the media-control flag) at the
// start of medium 1, then the segment group, spanning over further media as the spanning access
// and dialogue allow.
#ifndef ENGINE_KYVFILE_KYV_MEDIA_CONTROL_H_
#define ENGINE_KYVFILE_KYV_MEDIA_CONTROL_H_

#include <cstdint>

#include "engine/kyvfile/kyv_file_header.h"
#include "engine/kyvfile/media_control.h"
#include "engine/kyvfile/quor_file_spanning.h"
#include "engine/kyvfile/segment_group.h"
#include "engine/kyvfile/vrnl_spanning_ui.h"

class KYVMediaControl : public MediaControl {
 public:
  // `verify`: blocks carry checksums, checked when read; `limit`: the largest file a medium may
  // become.
  KYVMediaControl(bool verify, std::uint64_t limit);
  ~KYVMediaControl() override;

  // Asks for medium 1, opens it, then by the access bits reads the header (read), writes it
  // (write, read-write) or neither (3), and opens the segment group behind it. False when the
  // medium is refused or cannot be opened; a header that is not a segmented KYV header gives
  // cause 15 in `error`, a segment group that cannot be read cause badSeek.
  bool Open(std::string_view file_name,
            win::UINT open_flags,
            mfc::CFileException* error = nullptr) override;

  // True when 128 bytes were read that make a valid header with the media-control flag.
  virtual bool ReadHeader();
  virtual bool WriteHeader();

  KYVFileHeader& GetHeader() { return header_; }
  const KYVFileHeader& GetHeader() const { return header_; }

 private:
  SegmentGroup group_;
  VRNLSpanningUI dialogue_;
  QuorFileSpanning access_;
  KYVFileHeader header_;
};

#endif  // ENGINE_KYVFILE_KYV_MEDIA_CONTROL_H_
