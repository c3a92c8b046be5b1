/*
 * Tests files of a tree against the criteria of a search filter: name patterns, type or
 * application, attributes, size, dates and folder. Prepare turns what was entered into the bounds,
 * masks, patterns and folder key that Matches compares with a record, so it has to run first. It
 * overwrites some of the criteria in place, which is why a prepared filter returns from it at
 * once. Serialize keeps the fields in binary form and SerializeXML keeps the criteria as elements.
 * The text from GetDescription also serves to order filters and to find equal ones.
 */
#include "engine/files/file_tree_filter.h"

#include <cstring>

#include <limits>

#include "engine/accounts/path_map.h"
#include "engine/files/document_type_list.h"
#include "engine/files/utc_xml_time.h"
#include "engine/kyvfile/kyv_image_list.h"
#include "engine/kyvfile/standard_icons.h"
#include "engine/request/icon_format_parameter_info.h"
#include "engine/request/option_names.h"
#include "engine/request/options_manager.h"
#include "engine/settings/settings_tree.h"
#include "engine/storage/engine_strings.h"
#include "engine/storage/file_kyv.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/exception.h"
#include "platform/win/error.h"
#include "shared/errors/string_utility.h"
#include "shared/paths/wild_card_string.h"
#include "shared/ui/resource_helpers.h"
#include "shared/xml/xml_archive.h"
#include "shared/xml/xml_time.h"

namespace {

// Four bytes with no terminating zero; sizeof gives the count that is both written and compared.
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

constexpr std::uint32_t kDirectoryBit = 0x10;
constexpr std::uint32_t kHiddenBit = 0x2;
constexpr std::uint32_t kSystemBit = 0x4;
constexpr char kPatternSeparator = ';';

// One day and one hour in 100-nanosecond units.
constexpr std::uint64_t kDay = 864000000000ULL;
constexpr std::uint64_t kHour = kDay / 24;
constexpr std::uint64_t kAllBits = std::numeric_limits<std::uint64_t>::max();

// Empty parts are kept: "a;;b" gives three tokens and an empty text gives one empty token.
// NameMatches skips such tokens.
std::vector<std::string> SplitPatterns(const std::string& text) {
  std::vector<std::string> tokens;
  std::size_t begin = 0;
  while (begin <= text.size()) {
    std::size_t end = text.find(kPatternSeparator, begin);
    if (end == std::string::npos)
      end = text.size();
    tokens.push_back(text.substr(begin, end - begin));
    begin = end + 1;
  }
  return tokens;
}

// The search goes on behind the inserted text, so a replacement that holds the searched text is
// not replaced again. The searched text must not be empty, or the loop would not end.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

bool IsOptionOn(const char* name) {
  OptionsManager* options = OptionsManager::GetInstance();
  return options && options->GetBoolOption(name);
}

// Midnight of the machine's local day that holds `time`, in UTC.
std::uint64_t StartOfLocalDay(const Talvora::SystemTime& time) {
  // The time of day is cleared in local time and only then turned back into UTC. Two hours east of
  // UTC, 23:30 UTC on the 10th is 01:30 on the 11th, so the result is 22:00 UTC on the 10th.
  win::SYSTEMTIME fields(Talvora::SystemTime(Talvora::SystemTime::kLocal, time));
  fields.wHour = fields.wMinute = fields.wSecond = fields.wMilliseconds = 0;
  return Talvora::SystemTime(fields, Talvora::SystemTime::kLocal).Type(Talvora::SystemTime::kUtc);
}

// An extreme time is shown as the current time.
XMLTime ToXMLTime(const Talvora::SystemTime& time) {
  return ToUtcFieldsXMLTime(time.IsExtreme() ? Talvora::SystemTime::ClockTime() : time);
}

[[noreturn]] void RefuseXML(XMLArchive& archive, std::uint32_t error) {
  throw XMLArchiveException(XMLArchiveException::kReadFailed, &archive, error);
}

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

// Tells whether at least one criterion would narrow the search. The exclusive, subfolder and
// parent folder flags do not count by themselves, and neither does a range without a usable value,
// such as a start after the end or a negative size.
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

// Builds the text in a fixed order of words, because Precedes and IsSameAs compare it: a field
// left out here, such as selected_, does not tell two filters apart there. Prepare can change
// match_ and the attribute mask, so the same filter may read differently before and after it.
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

// Both halves must take the fields in the same order and width, as the binary form has no field
// names to go by. A changed layout needs another tag, or data in the old one would be misread.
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
  // A short read or a foreign tag is refused before any member has changed.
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

// Returns false when the document type or the application cannot be found. The other steps run all
// the same, but the filter is then not marked as prepared.
bool FileTreeFilter::Prepare(const ShareableReferenceCounterPtr<DocumentTypeList>& document_types,
                             const ShareableReferenceCounterPtr<SettingsTree>& applications,
                             const ShareableReferenceCounterPtr<PathMap>& path_map) {
  // A second pass would widen the date range again and join the type's patterns to match_ once
  // more.
  if (is_prepared_)
    return true;
  const bool match_prepared = PrepareMatch(document_types.get(), applications.get());
  PrepareAttributes(document_types.get());
  PrepareDates();
  PrepareSizes();
  PrepareLookIn(path_map.get());
  is_prepared_ = match_prepared;
  return is_prepared_;
}

// Joins the patterns of the document type or, when no type is set, of the application to match_.
// Without the list it needs it adds nothing and still succeeds; a name the list does not know
// fails before match_ is touched.
bool FileTreeFilter::PrepareMatch(const DocumentTypeList* document_types,
                                  SettingsTree* applications) {
  std::string patterns;
  if (!document_type_.empty() && document_types) {
    const DocumentTypeList::Iterator type = document_types->FindDocumentType(document_type_);
    if (!type.IsValid())
      return false;
    patterns = DocumentTypeList::JoinPatterns(type);
  } else if (document_type_.empty() && !application_.empty() && applications) {
    // The application's document extensions, as the applications tree lists them.
    const SettingsTree::Node& root = applications->GetRoot();
    const int position = SettingsTree::FindChild(root, SettingsObject(application_));
    if (position < 0)
      return false;
    patterns = GetDocumentWildcards(*root.children[static_cast<std::size_t>(position)],
                                    GetDocumentsItemName(), false);
  }
  if (!patterns.empty()) {
    if (match_.empty()) {
      match_ = patterns;
    } else {
      std::string combined;
      // Each pattern gets the name in front: "report" with "*.doc;*.txt" becomes
      // "report*.doc;report*.txt".
      for (const std::string& pattern : SplitPatterns(patterns)) {
        if (!combined.empty())
          combined += kPatternSeparator;
        combined += match_ + pattern;
      }
      match_ = combined;
    }
  }
  // On Windows "*.*" means every name, even one without a dot, and a plain "*" says that directly.
  // The last pattern has no separator behind it and is handled on its own: "a*.*;b*.*" becomes
  // "a*;b*".
  ReplaceAll(match_, "*.*;", "*;");
  if (match_.ends_with("*.*"))
    match_.resize(match_.size() - 2);
  return true;
}

void FileTreeFilter::PrepareAttributes(const DocumentTypeList* document_types) {
  // A mask that is already set is kept, and the options for hidden and system files are not
  // applied. Value bits outside it are cut off, as AttributesMatch compares for equality and they
  // could never match.
  if (attribute_mask_ != 0) {
    attribute_value_ &= attribute_mask_;
    return;
  }
  if (document_type_.empty()) {
    // With an application the directory bit must be clear, which rules out folders; with neither a
    // type nor an application both pass.
    attribute_mask_ = application_.empty() ? 0 : kDirectoryBit;
    attribute_value_ = 0;
  } else if (document_types) {
    const DocumentTypeList::Iterator type = document_types->FindDocumentType(document_type_);
    // A known type without patterns stands for folders, so the directory bit must be set instead
    // of clear.
    const bool folders_only = type.IsValid() && DocumentTypeList::JoinPatterns(type).empty();
    attribute_mask_ = kDirectoryBit;
    attribute_value_ = folders_only ? kDirectoryBit : 0;
  }
  // The matching value bit stays 0, so a hidden record is refused: attributes 0x22 under mask 0x12
  // leave 0x02, not 0.
  if (IsOptionOn(option_names::kIgnoreHiddenFiles))
    attribute_mask_ |= kHiddenBit;
  if (IsOptionOn(option_names::kIgnoreSystemFiles))
    attribute_mask_ |= kSystemBit;
}

void FileTreeFilter::PrepareDates() {
  const std::uint64_t count =
      static_cast<std::uint64_t>(static_cast<std::int64_t>(days_or_months_));
  // The next local midnight and an hour more, as a local day has 25 hours when the clocks go back.
  const std::uint64_t end_of_today =
      StartOfLocalDay(Talvora::SystemTime::ClockTime()) + kDay + kHour;
  switch (date_range_) {
    case kBetween:
      // Both days count in full, with an hour of slack at each end. On a machine set to UTC, the
      // 3rd to the 5th runs from 23:00 on the 2nd to 01:00 on the 6th.
      start_ = Talvora::SystemTime(StartOfLocalDay(start_) - kHour, Talvora::SystemTime::kUtc);
      end_ = Talvora::SystemTime(StartOfLocalDay(end_) + kDay + kHour, Talvora::SystemTime::kUtc);
      break;
    case kPreviousMonths:
      end_ = Talvora::SystemTime(end_of_today, Talvora::SystemTime::kUtc);
      // A month is a twelfth of 365 days, so 3 months reach back 91.25 days. Multiplying first
      // keeps the fraction.
      start_ =
          Talvora::SystemTime(end_of_today - (count * kDay * 365) / 12, Talvora::SystemTime::kUtc);
      break;
    case kPreviousDays:
      end_ = Talvora::SystemTime(end_of_today, Talvora::SystemTime::kUtc);
      // 1 day means today: the end lies 25 hours after midnight, and 26 hours back from it is
      // 23:00 yesterday.
      start_ =
          Talvora::SystemTime(end_of_today - count * kDay - 2 * kHour, Talvora::SystemTime::kUtc);
      break;
    default:
      start_ = Talvora::SystemTime::MinTime();
      end_ = Talvora::SystemTime::MaxTime();
      break;
  }
}

void FileTreeFilter::PrepareSizes() {
  // Widened before multiplying: 4194304 kilobytes are 4 GiB, which a 32-bit product cannot hold.
  const std::uint64_t size =
      static_cast<std::uint64_t>(static_cast<std::int64_t>(kilobytes_) * 1024);
  switch (size_range_) {
    case kApproximately:
      min_size_ = max_size_ = size;
      break;
    case kAtLeast:
      // No upper bound: a 32-bit bound would refuse every file of 4 GiB or more.
      min_size_ = size;
      max_size_ = kAllBits;
      break;
    case kAtMost:
      min_size_ = 0;
      max_size_ = size;
      break;
    default:
      min_size_ = 0;
      max_size_ = kAllBits;
      break;
  }
  // One percent of the lower bound, but at least 64 bytes. Approximately 100 kilobytes, or 102400
  // bytes, thus takes 101376 to 103424; at most 10 kilobytes has a lower bound of 0 and takes up
  // to 10304.
  const std::uint64_t tolerance = std::max<std::uint64_t>(min_size_ / 100, 64);
  // Both bounds stop at the ends of the 64-bit range instead of wrapping round, which would leave
  // a range that nothing fits.
  min_size_ = min_size_ < tolerance ? 0 : min_size_ - tolerance;
  max_size_ = max_size_ > kAllBits - tolerance ? kAllBits : max_size_ + tolerance;
}

void FileTreeFilter::PrepareLookIn(PathMap* path_map) {
  if (path_map && mid_look_in_ != 0) {
    const PathMap::Iterator mapping = path_map->Find(mid_look_in_);
    if (mapping.IsValid())
      look_in_ = mapping.GetMapping()->GetSourcePath();
  }
  // The key is lower case without a closing backslash, so "C:\Docs\" becomes "c:\docs". Matches
  // and LookInMatches rely on this form.
  look_in_key_ = StringUtility::ToLower(look_in_.GetString());
  if (look_in_key_.ends_with('\\'))
    look_in_key_.pop_back();
}

// Says whether the record meets the criteria; exclusive_ is not looked at, so what a match leads
// to is up to the caller.
bool FileTreeFilter::Matches(const FilePath& folder, const FileKYV& record) const {
  // A filter for folders takes whole trees. With the key "c:\docs" and the folder
  // "c:\docs\work\old", the name tested is "work", whatever the record's own name, size or dates.
  // A record directly in the look-in folder goes through the ordinary tests.
  if ((attribute_value_ & attribute_mask_ & kDirectoryBit) && !look_in_key_.empty()) {
    const std::string path = StringUtility::ToLower(folder.GetString());
    if (path.size() > look_in_key_.size() + 1 && path.starts_with(look_in_key_ + '\\')) {
      // Everything below a subfolder of the look-in folder goes with that subfolder's name.
      const std::string rest = path.substr(look_in_key_.size() + 1);
      const FileKYV subfolder(rest.substr(0, rest.find('\\')), KYV::kPresent, FileKYV::kFolder,
                              FileKYV::kDirectoryAttribute);
      return NameMatches(subfolder);
    }
  }
  return AttributesMatch(record) && SizeMatches(record) && LookInMatches(folder) &&
         DateMatches(record) && NameMatches(record);
}

bool FileTreeFilter::AttributesMatch(const FileKYV& record) const {
  return attribute_value_ == (record.GetAttributes() & attribute_mask_);
}

bool FileTreeFilter::SizeMatches(const FileKYV& record) const {
  if (size_range_ == kNoSize)
    return true;
  // A record without a stored size fails a size criterion; both bounds are included.
  return record.HasFlags(KYV::kValue | KYV::kHasSize) && min_size_ <= record.GetSize() &&
         record.GetSize() <= max_size_;
}

bool FileTreeFilter::LookInMatches(const FilePath& folder) const {
  if (look_in_key_.empty())
    return true;
  std::string path = StringUtility::ToLower(folder.GetString());
  if (path.ends_with('\\'))
    path.pop_back();
  if (path == look_in_key_)
    return true;
  // The backslash has to follow the key at once, so "c:\docs" takes "c:\docs\a" but not
  // "c:\docs2". The length test comes first to keep the index in range.
  return include_subfolders_ && path.size() > look_in_key_.size() &&
         path[look_in_key_.size()] == '\\' &&
         path.compare(0, look_in_key_.size(), look_in_key_) == 0;
}

bool FileTreeFilter::DateMatches(const FileKYV& record) const {
  if (date_range_ == kNoDateRange)
    return true;
  if (!record.HasFlags(KYV::kValue | KYV::kHasTimes))
    return false;
  // The index for GetTime is one below the date type. A type outside the range is compared as time
  // 0.
  const std::uint64_t value =
      date_type_ >= kModified && date_type_ <= kLastAccessed ? record.GetTime(date_type_ - 1) : 0;
  const Talvora::SystemTime time(value, Talvora::SystemTime::kUtc);
  return start_ <= time && time <= end_;
}

bool FileTreeFilter::NameMatches(const FileKYV& record) const {
  if (match_.empty())
    return true;
  // One fitting pattern is enough. Empty ones, as at the end of "*.txt;", are skipped.
  for (const std::string& pattern : SplitPatterns(match_)) {
    if (!pattern.empty() && WildCardString(pattern).Matches(record.GetName(), false))
      return true;
  }
  return false;
}

void FileTreeFilter::SerializeXML(XMLArchive& archive, const IconFormatParameterInfo* icons) {
  if (archive.IsLoading())
    ReadXML(archive);
  else
    WriteXML(archive, icons);
}

void FileTreeFilter::WriteXML(XMLArchive& archive, const IconFormatParameterInfo* icons) {
  using Tag = XMLArchive::Tag;
  archive << Tag("Name") << GetDescription();
  archive << Tag("Selected") << selected_;
  // ReadXML steps over this element, so it can be left out when there is no image list.
  if (icons && icons->GetImageList())
    WriteIconElement(archive, *icons, icons->GetImageList()->MapIconIndex(kSearchFilterIcon));
  archive << Tag("Exclusive") << exclusive_;
  archive << Tag("DateType") << int{date_type_} << Tag("DateRange") << int{date_range_};
  archive << Tag("SizeRange") << int{size_range_} << Tag("MidLookIn") << int{mid_look_in_};
  archive << Tag("DaysOrMonths") << int{days_or_months_} << Tag("Kilobytes") << int{kilobytes_};
  archive << Tag("UseParentFolder") << use_parent_folder_;
  archive << Tag("IncludeSubfolders") << include_subfolders_;
  archive << Tag("Application") << application_ << Tag("DocumentType") << document_type_;
  archive << Tag("Match") << match_ << Tag("LookIn") << look_in_.GetString();
  XMLTime end = ToXMLTime(end_);
  XMLTime start = ToXMLTime(start_);
  archive << Tag("End") << end << Tag("Start") << start;
}

// Reads the elements in the order WriteXML puts them down, then resets values that are out of
// range. Members change as it goes, so a refusal at the end leaves the filter partly overwritten.
void FileTreeFilter::ReadXML(XMLArchive& archive) {
  std::string ignored_text;
  bool ignored_flag = false;
  archive >> XMLArchive::Tag("Name") >> ignored_text;
  XMLArchive::OptionalReader reader(archive);
  std::string look_in;
  XMLTime end(0);
  XMLTime start(0);
  bool end_read = false;
  bool start_read = false;
  reader = "Title";
  reader >> ignored_text;
  reader = "Selected";
  reader >> selected_;
  reader = "Enabled";
  reader >> ignored_flag;
  // The icon element, with its attributes and contents, is passed over whole.
  if (archive.CurrentName() == "Icon")
    XMLArchive::ElementScope icon(archive, "Icon");
  reader = "Exclusive";
  reader >> exclusive_;
  reader = "DateType";
  reader >> date_type_;
  reader = "DateRange";
  reader >> date_range_;
  reader = "SizeRange";
  reader >> size_range_;
  reader = "MidLookIn";
  reader >> mid_look_in_;
  reader = "DaysOrMonths";
  reader >> days_or_months_;
  reader = "Kilobytes";
  reader >> kilobytes_;
  reader = "UseParentFolder";
  reader >> use_parent_folder_;
  reader = "IncludeSubfolders";
  reader >> include_subfolders_;
  reader = "Application";
  reader >> application_;
  reader = "DocumentType";
  reader >> document_type_;
  reader = "Match";
  reader >> match_;
  reader = "LookIn";
  if (reader.IsAt()) {
    reader >> look_in;
    look_in_ = FilePath(look_in);
  }
  reader = "End";
  if ((end_read = reader.IsAt()))
    reader >> end;
  reader = "Start";
  if ((start_read = reader.IsAt()))
    reader >> start;
  // The local times start as 0 and would overwrite the members if the elements were missing, hence
  // the two flags.
  if (end_read)
    end_ = FromUtcFieldsXMLTime(end);
  if (start_read)
    start_ = FromUtcFieldsXMLTime(start);

  // The document type wins, as it does in GetDescription and PrepareMatch.
  if (!application_.empty() && !document_type_.empty())
    application_.clear();
  // A range is of no use without a valid date type, nor a type without a range, so the date fields
  // go back to none together. This also covers a filter without dates.
  if (date_range_ < kBetween || date_range_ > kPreviousDays || date_type_ < kModified ||
      date_type_ > kLastAccessed) {
    date_range_ = kNoDateRange;
    date_type_ = kNoDate;
    start_ = end_ = Talvora::SystemTime();
    days_or_months_ = 0;
  }
  if (size_range_ < kApproximately || size_range_ > kAtMost) {
    size_range_ = kNoSize;
    kilobytes_ = 0;
  }
  // An element that none of the reads above took is still current here, and the whole filter is
  // refused.
  if (!archive.CurrentName().empty())
    RefuseXML(archive, win::ERROR_INVALID_PARAMETER);
  // Comes after the resets, so a filter whose only criterion was an invalid date or size range is
  // refused as well.
  if (!IsActive())
    RefuseXML(archive, win::ERROR_INVALID_DATA);
}

// Exclusive filters come first, then those for a parent folder, then the order of the text. A
// filter never precedes itself, as sorting requires.
bool FileTreeFilter::Precedes(const FileTreeFilter& a, const FileTreeFilter& b) {
  if (&a == &b)
    return false;
  if (a.exclusive_ != b.exclusive_)
    return a.exclusive_;
  if (a.use_parent_folder_ != b.use_parent_folder_)
    return a.use_parent_folder_;
  return a.GetDescription() < b.GetDescription();
}

// Case is ignored here but not in Precedes, so two filters can count as the same and still have an
// order.
bool FileTreeFilter::IsSameAs(const FileTreeFilter& a, const FileTreeFilter& b) {
  return &a == &b ||
         StringUtility::ToLower(a.GetDescription()) == StringUtility::ToLower(b.GetDescription());
}
