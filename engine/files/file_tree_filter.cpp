#include "engine/files/file_tree_filter.h"

#include <cstring>

#include "engine/storage/engine_strings.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/exception.h"
#include "shared/errors/string_utility.h"
#include "shared/ui/resource_helpers.h"

namespace {

constexpr char kFilterTag[4] = {'F', 'T', 'F', '1'};

// Words of the description.
constexpr win::UINT kParentOfString = 9623;
constexpr win::UINT kFilesString = 9740;
constexpr win::UINT kModifiedString = 9741;
constexpr win::UINT kCreatedString = 9742;
constexpr win::UINT kLastAccessedString = 9743;
constexpr win::UINT kBetweenString = 9744;
constexpr win::UINT kPreviousMonthsString = 9745;
constexpr win::UINT kPreviousDaysString = 9746;
constexpr win::UINT kApproximatelyString = 9747;
constexpr win::UINT kAtLeastString = 9748;
constexpr win::UINT kAtMostString = 9749;
constexpr win::UINT kLocalDrivesString = 9750;
constexpr win::UINT kInFolderString = 9751;
constexpr win::UINT kSubfoldersString = 9752;
constexpr win::UINT kExcludeString = 9753;

constexpr char kSpecialFolderWord[] = "SPECIAL FOLDER";

// An empty text becomes the word; otherwise a blank and the word are added (an empty word too).
void AppendWord(std::string& text, const std::string& word) {
  if (!text.empty())
    text += ' ';
  text += word;
}

std::string Quoted(const std::string& text) {
  return '"' + text + '"';
}

std::string Format(win::UINT id, auto... arguments) {
  return FormatString(LoadEngineString(id).c_str(), arguments...);
}

// The UTC calendar date in the short date form.
std::string ShortDate(const Talvora::SystemTime& time) {
  const win::SYSTEMTIME date(Talvora::SystemTime(Talvora::SystemTime::kUtc, time));
  return FormatString("%02u/%02u/%02u", unsigned{date.wMonth}, unsigned{date.wDay},
                      unsigned{date.wYear % 100u});
}

std::string DateTypeWord(std::int32_t date_type) {
  switch (date_type) {
    case FileTreeFilter::kModified:
      return LoadEngineString(kModifiedString);
    case FileTreeFilter::kCreated:
      return LoadEngineString(kCreatedString);
    case FileTreeFilter::kLastAccessed:
      return LoadEngineString(kLastAccessedString);
    default:
      return std::string();
  }
}

bool ReadFlag(mfc::CArchive& archive) {
  win::BYTE value = 0;
  archive >> value;
  return value != 0;
}

}  // namespace

bool FileTreeFilter::IsActive() const {
  if (mid_look_in_ != 0 || attribute_mask_ != 0)
    return true;
  if (!application_.empty() || !document_type_.empty() || !look_in_.IsEmpty() || !match_.empty())
    return true;
  if (size_range_ != kNoSize && kilobytes_ >= 0)
    return true;
  if (date_range_ > kBetween && days_or_months_ != 0)
    return true;
  if (date_range_ == kBetween)
    return start_ <= end_;
  return false;
}

std::string FileTreeFilter::GetDescription() const {
  std::string text;
  if (use_parent_folder_)
    AppendWord(text, LoadEngineString(kParentOfString));
  if (!document_type_.empty())
    AppendWord(text, Quoted(document_type_));
  else if (!application_.empty())
    AppendWord(text, Quoted(application_));
  if (!match_.empty())
    AppendWord(text, Quoted(match_));
  if (attribute_mask_ != 0)
    AppendWord(text, FormatString("0x%08lx",
                                  static_cast<unsigned long>(attribute_value_ & attribute_mask_)));
  AppendWord(text, LoadEngineString(kFilesString));
  if (date_range_ != kNoDateRange) {
    AppendWord(text, DateTypeWord(date_type_));
    switch (date_range_) {
      case kBetween:
        AppendWord(text,
                   Format(kBetweenString, ShortDate(start_).c_str(), ShortDate(end_).c_str()));
        break;
      case kPreviousMonths:
        AppendWord(text, Format(kPreviousMonthsString, days_or_months_));
        break;
      case kPreviousDays:
        AppendWord(text, Format(kPreviousDaysString, days_or_months_));
        break;
      default:
        break;
    }
  }
  switch (size_range_) {
    case kApproximately:
      AppendWord(text, Format(kApproximatelyString, kilobytes_));
      break;
    case kAtLeast:
      AppendWord(text, Format(kAtLeastString, kilobytes_));
      break;
    case kAtMost:
      AppendWord(text, Format(kAtMostString, kilobytes_));
      break;
    default:
      break;
  }
  if (mid_look_in_ == 0 && look_in_.IsEmpty())
    AppendWord(text, LoadEngineString(kLocalDrivesString));
  else
    AppendWord(text, Format(kInFolderString,
                            mid_look_in_ != 0 ? kSpecialFolderWord : look_in_.GetString().c_str()));
  if (include_subfolders_)
    AppendWord(text, LoadEngineString(kSubfoldersString));
  if (exclusive_)
    text = LoadEngineString(kExcludeString) + ' ' + text;
  return text;
}

void FileTreeFilter::Serialize(mfc::CArchive& archive) {
  if (archive.IsStoring()) {
    archive.Write(kFilterTag, sizeof kFilterTag);
    archive << static_cast<std::uint64_t>(start_) << static_cast<std::uint64_t>(end_) << min_size_
            << max_size_;
    archive << static_cast<win::DWORD>(attribute_value_) << static_cast<win::DWORD>(attribute_mask_)
            << static_cast<win::LONG>(kilobytes_) << static_cast<win::LONG>(days_or_months_)
            << static_cast<win::LONG>(mid_look_in_);
    archive << static_cast<win::BYTE>(date_type_) << static_cast<win::BYTE>(date_range_)
            << static_cast<win::BYTE>(size_range_) << static_cast<win::BYTE>(selected_)
            << static_cast<win::BYTE>(exclusive_) << static_cast<win::BYTE>(include_subfolders_)
            << static_cast<win::BYTE>(use_parent_folder_);
    archive << application_ << document_type_ << match_ << look_in_.GetString();
    archive << static_cast<win::BYTE>(is_prepared_);
    return;
  }
  char tag[sizeof kFilterTag] = {};
  if (archive.Read(tag, sizeof tag) != sizeof tag || std::memcmp(tag, kFilterTag, sizeof tag) != 0)
    mfc::AfxThrowArchiveException(mfc::CArchiveException::badSchema);
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  archive >> start >> end >> min_size_ >> max_size_;
  start_ = Talvora::SystemTime(start, Talvora::SystemTime::kUtc);
  end_ = Talvora::SystemTime(end, Talvora::SystemTime::kUtc);
  win::DWORD value = 0;
  win::DWORD mask = 0;
  win::LONG kilobytes = 0;
  win::LONG days_or_months = 0;
  win::LONG mid_look_in = 0;
  archive >> value >> mask >> kilobytes >> days_or_months >> mid_look_in;
  attribute_value_ = value;
  attribute_mask_ = mask;
  kilobytes_ = kilobytes;
  days_or_months_ = days_or_months;
  mid_look_in_ = mid_look_in;
  win::BYTE date_type = 0;
  win::BYTE date_range = 0;
  win::BYTE size_range = 0;
  archive >> date_type >> date_range >> size_range;
  date_type_ = date_type;
  date_range_ = date_range;
  size_range_ = size_range;
  selected_ = ReadFlag(archive);
  exclusive_ = ReadFlag(archive);
  include_subfolders_ = ReadFlag(archive);
  use_parent_folder_ = ReadFlag(archive);
  std::string look_in;
  archive >> application_ >> document_type_ >> match_ >> look_in;
  look_in_ = FilePath(look_in);
  is_prepared_ = ReadFlag(archive);
}

bool FileTreeFilter::Precedes(const FileTreeFilter& a, const FileTreeFilter& b) {
  if (&a == &b)
    return false;
  if (a.exclusive_ != b.exclusive_)
    return a.exclusive_;
  if (a.use_parent_folder_ != b.use_parent_folder_)
    return a.use_parent_folder_;
  return a.GetDescription() < b.GetDescription();
}

bool FileTreeFilter::IsSameAs(const FileTreeFilter& a, const FileTreeFilter& b) {
  return &a == &b ||
         StringUtility::ToLower(a.GetDescription()) == StringUtility::ToLower(b.GetDescription());
}
