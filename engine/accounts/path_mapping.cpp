/*
 * Keeps one pair of source and destination together with its display texts, its place in the
 * search order and its archive record. A destination passes through ExpandVariables, which sets
 * holds_variables_ and keeps the raw text; GetDestinationPath, IsDestinationResolved and Serialize
 * then go by that flag and text instead of the stored expansion. The flag and destination_text_
 * therefore have to change together. Titles are filled only when RefreshTitles is called.
 */
#include "engine/accounts/path_mapping.h"

#include <cstring>

#include "engine/storage/file_titles.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/exception.h"
#include "shared/files/volume_access.h"
#include "shared/logs/log.h"
#include "shared/process/variable_str_translation_process.h"
#include "shared/ui/resource_helpers.h"

namespace {

constexpr char kMappingTag[4] = {'P', 't', 'M', 'g'};
constexpr win::BYTE kMappingVersion = 2;

bool IsRoot(const FilePath& path) {
  return !path.IsEmpty() && path.GetTrailingSeparatorState() == FilePath::kRootOnly;
}

// The title and type of the volume at `root`; a missing volume gives the drive text and a fixed
// type.
void VolumeTitleOf(const FilePath& root, std::string* title, std::int32_t* type) {
  VolumeAccess volume(root.GetString());
  if (volume.Exists()) {
    *title = GetVolumeTitle(volume);
    *type = GetVolumeType(volume);
    return;
  }
  *title = root.GetString().substr(0, 2);
  *type = PathMapping::kFixedVolume;
}

std::string ReadText(mfc::CArchive& archive) {
  std::string text;
  archive >> text;
  return text;
}

std::int32_t ReadNumber(mfc::CArchive& archive) {
  win::LONG value = 0;
  archive >> value;
  return value;
}

bool ReadFlag(mfc::CArchive& archive) {
  win::BYTE value = 0;
  archive >> value;
  return value != 0;
}

}  // namespace

PathMapping::PathMapping(std::int32_t kind, std::int32_t id) : id_(id), kind_(kind) {}

PathMapping::PathMapping(const PathMapping& other)
    : ReferenceCounter(other), id_(other.id_), kind_(other.kind_) {
  // The new object's destination is still empty here, so SetDestinationPath inside Assign cannot
  // set changed_.
  Assign(other);
}

void PathMapping::Assign(const PathMapping& other) {
  if (this == &other)
    return;
  id_ = other.id_;
  // Receives the other mapping's expanded path, in which normally no variable is left, and so
  // clears destination_text_ and holds_variables_. The copies of these two fields must come after
  // this call to bring them back. A destination that differs from the present one also marks this
  // mapping as changed.
  SetDestinationPath(other.destination_path_);
  destination_text_ = other.destination_text_;
  destination_title_ = other.destination_title_;
  destination_volume_type_ = other.destination_volume_type_;
  network_path_ = other.network_path_;
  filter_ = other.filter_;
  SetSourcePath(other.source_path_);
  source_title_ = other.source_title_;
  source_volume_type_ = other.source_volume_type_;
  provider_ = other.provider_;
  script_path_ = other.script_path_;
  kind_ = other.kind_;
  name_ = other.name_;
  connected_ = other.connected_;
  keep_source_folders_ = other.keep_source_folders_;
  holds_variables_ = other.holds_variables_;
}

void PathMapping::Normalize(FilePath& path) {
  // Empty stands for "not set" in IsDestinationResolved and IsComplete, so an empty path must stay
  // empty.
  if (path.IsEmpty())
    return;
  path.SetKind(FilePath::kDriveAbsolute);
  path.SetTrailingSeparator(FilePath::kNoSeparator);
  path.ConvertNames(true);
}

void PathMapping::SetSourcePath(const FilePath& path) {
  source_path_ = path;
  Normalize(source_path_);
}

std::string PathMapping::ExpandVariables(const std::string& text) {
  std::string expanded = text;
  // A variable that nothing resolves leaves the text as it was; it still counts as a variable,
  // so that the mapping stays unresolved instead of naming a folder called "%NAME%".
  const bool met_variable = VariableStrTranslationProcess::Translate(expanded);
  if (met_variable || expanded != text) {
    holds_variables_ = true;
    destination_text_ = FilePath(text);
    return expanded;
  }
  // Clearing both drops the text of an earlier destination; otherwise GetDestinationPath would
  // expand that old text over the new path.
  holds_variables_ = false;
  destination_text_ = FilePath();
  return text;
}

void PathMapping::SetDestinationPath(const FilePath& path) {
  FilePath destination(ExpandVariables(path.GetString()));
  // Filling an empty destination is no change. Nothing clears the flag later: going from D:\A to
  // D:\B and back to D:\A leaves it set.
  if (!destination_path_.IsEmpty() && destination_path_ != destination)
    changed_ = true;
  destination_path_ = destination;
  // Relies on the flag and text that ExpandVariables has just set. With an unknown NAME,
  // "%NAME%\Data" expands to itself, counts as unresolved and keeps its spelling; normalising it
  // would make it an absolute path to a folder of that name.
  if (IsDestinationResolved())
    Normalize(destination_path_);
}

const FilePath& PathMapping::GetDestinationPath() {
  // The fresh expansion goes straight into destination_path_, so a variable that has taken a new
  // value does not set changed_. The returned reference is to this member, which the next call may
  // rewrite.
  if (holds_variables_) {
    std::string expanded = destination_text_.GetString();
    VariableStrTranslationProcess::Translate(expanded);
    destination_path_ = FilePath(expanded);
  }
  return destination_path_;
}

bool PathMapping::IsDestinationResolved() {
  if (!holds_variables_)
    return !destination_path_.IsEmpty();
  std::string expanded = destination_text_.GetString();
  VariableStrTranslationProcess::Translate(expanded);
  return !expanded.empty() && expanded != destination_text_.GetString();
}

bool PathMapping::IsComplete() {
  if (id_ == 0 || kind_ < kDrive || kind_ > kFileDestination)
    return false;
  // A file destination selects its files through filter_, so it may lack a source path.
  if (kind_ != kFileDestination && source_path_.IsEmpty())
    return false;
  return IsDestinationResolved();
}

void PathMapping::RefreshTitles(bool check_source_volume) {
  // A root that is checked takes its title and type from the volume each time, replacing what was
  // there. Without the check, or for a folder, a title already set stays.
  if (check_source_volume && IsRoot(source_path_)) {
    VolumeTitleOf(source_path_, &source_title_, &source_volume_type_);
  } else if (source_title_.empty()) {
    // The first text available wins: the script's file name without its extension, then the source
    // path, then the id, such as "#1024". The extension is removed from a copy, so script_path_
    // stays whole.
    if (!script_path_.IsEmpty()) {
      FilePath script(script_path_);
      script.SetExtension(std::string());
      source_title_ = script.GetLastComponent();
    } else if (!source_path_.IsEmpty()) {
      source_title_ = source_path_.GetString();
    } else {
      source_title_ = FormatString("#%d", id_);
    }
  }
  if (IsRoot(destination_path_))
    VolumeTitleOf(destination_path_, &destination_title_, &destination_volume_type_);
  else if (destination_title_.empty())
    destination_title_ = destination_path_.GetString();
}

void PathMapping::Dump(Log* log, const std::string& header) const {
  if (!log || !log->IsActive())
    return;
  // Without a filter, or with one that describes itself as empty, the source path identifies the
  // mapping in the log. The destination logged is the last stored expansion, as this const method
  // does not expand again.
  std::string described = filter_ ? filter_->GetDescription() : std::string();
  if (described.empty())
    described = source_path_.GetString();
  log->Write(header + FormatString(" %d, \"%s\" -> \"%s\"", id_, described.c_str(),
                                   destination_path_.GetString().c_str()),
             2);
  log->Write(FormatString("%d: \"%s\" (%d) -> \"%s\" (%d); \"%s\":\"%s\"; \"%s\"", kind_,
                          source_title_.c_str(), source_volume_type_, destination_title_.c_str(),
                          destination_volume_type_, script_path_.GetString().c_str(), name_.c_str(),
                          provider_.c_str()),
             3);
}

void PathMapping::Serialize(mfc::CArchive& archive) {
  // The record has no field names or lengths, so the writing and reading halves must keep the same
  // order and widths. A new field needs a new kMappingVersion, because the reader accepts only an
  // equal version.
  if (archive.IsStoring()) {
    archive.Write(kMappingTag, sizeof kMappingTag);
    archive << kMappingVersion << static_cast<win::BYTE>(filter_ ? 1 : 0);
    if (filter_)
      filter_->Serialize(archive);
    archive << static_cast<win::LONG>(id_) << static_cast<win::LONG>(kind_);
    // Variables travel unexpanded, so the reading machine puts in its own values. The flag itself
    // is not written: ExpandVariables works it out again on reading.
    archive << (holds_variables_ ? destination_text_ : destination_path_).GetString();
    archive << source_path_.GetString() << script_path_.GetString() << network_path_.GetString();
    archive << static_cast<win::LONG>(destination_volume_type_)
            << static_cast<win::LONG>(source_volume_type_);
    archive << destination_title_ << source_title_ << provider_ << name_;
    archive << static_cast<win::BYTE>(connected_) << static_cast<win::BYTE>(keep_source_folders_);
    return;
  }
  char tag[sizeof kMappingTag] = {};
  win::BYTE version = 0;
  // The version is read only once the tag has matched. No member has been touched up to this
  // point, so a wrong tag or version leaves the mapping as it was.
  if (archive.Read(tag, sizeof tag) != sizeof tag ||
      std::memcmp(tag, kMappingTag, sizeof tag) != 0 ||
      (archive >> version, version != kMappingVersion))
    mfc::AfxThrowArchiveException(mfc::CArchiveException::badSchema);
  if (ReadFlag(archive)) {
    // Read into a new filter, not into the present one, which Assign may have shared with other
    // mappings.
    FileTreeFilterPtr filter(new FileTreeFilter);
    filter->Serialize(archive);
    filter_ = filter;
  } else {
    filter_ = FileTreeFilterPtr();
  }
  id_ = ReadNumber(archive);
  kind_ = ReadNumber(archive);
  // Stored without SetDestinationPath, so a loaded destination neither counts as a change nor is
  // normalised on this machine.
  destination_path_ = FilePath(ExpandVariables(ReadText(archive)));
  source_path_ = FilePath(ReadText(archive));
  script_path_ = FilePath(ReadText(archive));
  network_path_ = UNCPath(ReadText(archive));
  destination_volume_type_ = ReadNumber(archive);
  source_volume_type_ = ReadNumber(archive);
  destination_title_ = ReadText(archive);
  source_title_ = ReadText(archive);
  provider_ = ReadText(archive);
  name_ = ReadText(archive);
  connected_ = ReadFlag(archive);
  keep_source_folders_ = ReadFlag(archive);
}

bool PathMapping::Precedes(const PathMapping& a, const PathMapping& b) {
  // Nothing precedes itself, which a strict order for sorting requires.
  if (&a == &b)
    return false;
  const bool a_files = a.kind_ == kFileDestination;
  const bool b_files = b.kind_ == kFileDestination;
  if (a_files && b_files) {
    const std::string a_text = a.filter_ ? a.filter_->GetDescription() : std::string();
    const std::string b_text = b.filter_ ? b.filter_->GetDescription() : std::string();
    return a_text < b_text;
  }
  // Exactly one of the two is a file destination here, and the other one goes first.
  if (a_files != b_files)
    return b_files;
  const std::size_t a_length = a.source_path_.GetString().size();
  const std::size_t b_length = b.source_path_.GetString().size();
  // Shorter sources first puts a folder ahead of what lies inside it: "C:\" (3 characters)
  // precedes "C:\Docs" (7).
  if (a_length != b_length)
    return a_length < b_length;
  if (const int order = a.source_path_.Compare(b.source_path_); order != 0)
    return order < 0;
  if (a.kind_ != b.kind_)
    return a.kind_ < b.kind_;
  // For the same source and kind the higher id comes first, so 1030 precedes 1025.
  return a.id_ > b.id_;
}
