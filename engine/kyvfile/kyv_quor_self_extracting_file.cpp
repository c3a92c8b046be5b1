// KYVQuorSelfExtractingFile lives apart from the reading side, which the extractor shell links
// alone.
#include "engine/kyvfile/quor_self_extracting_file.h"
#include "engine/kyvfile/self_extractor_helper_process.h"

KYVQuorSelfExtractingFile::KYVQuorSelfExtractingFile(bool create,
                                                     bool raw,
                                                     std::string shell_path,
                                                     StatusPtr status)
    : QuorSelfExtractingFile(create, raw, std::move(shell_path)), status_(std::move(status)) {}

// The order matters: the payload entry must be set before the table is written, and the helper
// needs the end offset known after that.
bool KYVQuorSelfExtractingFile::EndWriting() {
  SetPayloadEntry();
  if (GetSelfExtractor().AppendFilesAndWriteToc(*this) != SelfExtractor::kDone)
    return false;
  SelfExtractorHelperProcess helper(this, status_, GetSelfExtractor().GetTocEndOffset(),
                                    std::string());
  const bool added = helper.Run();
  // Taken over whether or not Run succeeded; only the return value tells the caller about a
  // failure.
  SetTocOffset(helper.GetTocOffset());
  return added;
}
