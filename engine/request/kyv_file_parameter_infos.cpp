/*
 * Moves the parameters for creating and loading a KYV file between objects and an XML archive,
 * with one Serialize method per class serving both directions. The order of the elements is part
 * of the format, so reading and writing have to keep the same sequence. Serialize does not call
 * IsValid, so whoever reads a request has to ask it afterwards.
 */
#include "engine/request/kyv_file_parameter_infos.h"

#include "engine/dispatch/request_names.h"

namespace {

using namespace request_names;

constexpr char kDefaultMediaText[] = "Default media";
constexpr char kSpanningText[] = "Spanning";
constexpr char kFlatFileText[] = "FlatFile";

// The comparison is exact, case included, so "spanning" gives kNotGiven, which IsValid refuses.
std::int32_t MediaTypeOf(const std::string& text) {
  if (text == kSpanningText)
    return CreateKYVFileParameterInfo::kSpanned;
  if (text == kFlatFileText)
    return CreateKYVFileParameterInfo::kFlatFile;
  if (text == kDefaultMediaText)
    return CreateKYVFileParameterInfo::kDefaultMedia;
  return CreateKYVFileParameterInfo::kNotGiven;
}

std::string MediaTextOf(std::int32_t type) {
  switch (type) {
    case CreateKYVFileParameterInfo::kDefaultMedia:
      return kDefaultMediaText;
    case CreateKYVFileParameterInfo::kSpanned:
      return kSpanningText;
    case CreateKYVFileParameterInfo::kFlatFile:
      return kFlatFileText;
    // kNotGiven is written as an empty text, which MediaTypeOf reads back as kNotGiven.
    default:
      return std::string();
  }
}

}  // namespace

void CreateKYVFileParameterInfo::Serialize(XMLArchive& archive) {
  if (archive.IsLoading()) {
    archive >> XMLArchive::Tag(kPath) >> path_;
    media_type_ = kDefaultMedia;
    if (archive.CurrentName() == kMediaType) {
      std::string text;
      archive >> XMLArchive::Tag(kMediaType) >> text;
      media_type_ = MediaTypeOf(text);
    }
  } else {
    archive << XMLArchive::Tag(kPath) << path_;
    archive << XMLArchive::Tag(kMediaType) << MediaTextOf(media_type_);
  }
  // Clients leave the size out for spanned media of no fixed size.
  int spanning_size = spanning_size_;
  SerializeOptional(archive, kSpanningSizeKB, spanning_size);
  spanning_size_ = spanning_size;
  password_.Serialize(archive);
  SerializeOptional(archive, kKYVFileTitle, title_);
  SerializeOptional(archive, kKYVFileDesc, description_);
  SerializeOptional(archive, kVerify, verify_);
  SerializeOptional(archive, kModify, modify_);
}

bool CreateKYVFileParameterInfo::IsValid() const {
  // The size counts for spanned media alone: kSpanned with -1 is refused, kSpanned with 0 passes,
  // and kFlatFile with -1 passes.
  return !path_.empty() && media_type_ != kNotGiven &&
         (media_type_ != kSpanned || spanning_size_ >= 0);
}

void LoadKYVFileParameterInfo::Serialize(XMLArchive& archive) {
  if (archive.IsLoading())
    archive >> XMLArchive::Tag(kPath) >> path_;
  else
    archive << XMLArchive::Tag(kPath) << path_;
  password_.Serialize(archive);
  SerializeOptional(archive, kVerify, verify_);
}
