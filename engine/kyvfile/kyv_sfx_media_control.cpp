// KYVSFXMediaControl lives apart from the reading side, which the extractor shell links alone.
#include "engine/kyvfile/self_extractor_helper_process.h"
#include "engine/kyvfile/sfx_media_control.h"

KYVSFXMediaControl::KYVSFXMediaControl(bool building,
                                       bool verify,
                                       std::uint64_t limit,
                                       std::string shell_path,
                                       StatusPtr status)
    : SFXMediaControl(building, verify, limit, std::move(shell_path)), status_(std::move(status)) {}

bool KYVSFXMediaControl::BeginWriting() {
  // The length is taken before anything is appended, so the payload entry covers just the data
  // written up to now.
  GetSelfExtractor().SetEntries({SelfExtractor::MakePayloadEntry(GetLength64())});
  if (GetSelfExtractor().AppendFilesAndWriteToc(*this) != SelfExtractor::kDone)
    return false;
  // Created only after the table is written, because it starts from the table's end offset.
  SelfExtractorHelperProcess helper(this, status_, GetSelfExtractor().GetTocEndOffset(),
                                    std::string());
  const bool added = helper.Run();
  // The helper's offset is recorded even when Run fails, so callers must go by the result.
  SetTocEndOffset(helper.GetTocOffset());
  return added;
}
