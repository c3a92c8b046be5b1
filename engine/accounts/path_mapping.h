// Where one thing of the source machine (a drive, a well-known folder, a path named by a script,
// an application's folder, what a file filter selects) lands on the destination machine.
#ifndef ENGINE_ACCOUNTS_PATH_MAPPING_H_
#define ENGINE_ACCOUNTS_PATH_MAPPING_H_

#include <cstdint>
#include <string>

#include "engine/files/file_tree_filter.h"
#include "shared/memory/exclusive_access.h"
#include "shared/memory/reference_counter.h"
#include "shared/paths/file_path.h"
#include "shared/paths/unc_path.h"

class Log;
namespace mfc {
class CArchive;
}

class PathMapping : public ReferenceCounter<VirtualExclusiveAccess<FreeAccess>> {
 public:
  enum Kind : std::int32_t {
    kDrive = 1,
    kFolder = 2,
    // A path named by a script (its MapPath event, or "APPLICATIONPATH" found by Detect).
    kScript = 3,
    // A destination the user chose for an application's path; overrides a Script mapping.
    kApplication = 4,
    // A destination the user chose for what a file-tree filter selects.
    kFileDestination = 5,
  };

  // Fixed ids of Folder mappings; Drive mappings use the drive number (1 for A).
  static constexpr std::int32_t kWindowsFolderId = 32;
  static constexpr std::int32_t kSystemFolderId = 33;
  static constexpr std::int32_t kTempFolderId = 34;
  static constexpr std::int32_t kProgramFilesFolderId = 35;
  // Plus the shell folder id (0 to 39).
  static constexpr std::int32_t kShellFolderIdBase = 64;
  // The first id a map hands out for kinds 3 to 5.
  static constexpr std::int32_t kFirstAssignedId = 1024;

  // Volume type codes kept in mappings.
  enum VolumeType : std::int32_t {
    kUnknownVolume = 0,
    kRemovableVolume = 1,
    kFixedVolume = 2,
    kRemoteVolume = 3,
    kCdRomVolume = 4,
    kRamDiskVolume = 5,
    // A folder.
    kNoVolume = 6,
    // Set by the option commands on an application path that names a top-level settings item.
    kSettingsItemVolume = 7,
    kFloppyVolume = 8,
  };

  PathMapping(std::int32_t kind, std::int32_t id);
  // Every field but Changed, which starts clear.
  PathMapping(const PathMapping& other);
  PathMapping& operator=(const PathMapping&) = delete;

  // Takes every field of `other` but Changed; the filter is shared.
  void Assign(const PathMapping& other);

  // A non-empty path is made absolute, loses a trailing separator unless it is a root and gets
  // the long names found on disk.
  void SetSourcePath(const FilePath& path);
  // The %...% variables of `text` expanded. A text with a variable (resolved or not), or whose
  // result differs, sets HoldsVariables and is kept as DestinationText; otherwise both are
  // cleared.
  std::string ExpandVariables(const std::string& text);
  // Expands, records a change of a non-empty destination (Changed) and normalises like the
  // source.
  void SetDestinationPath(const FilePath& path);
  // With variables, expanded again first: their values can change between calls.
  const FilePath& GetDestinationPath();
  // With variables: the expansion is not empty and differs from the text.
  bool IsDestinationResolved();
  // Id set, known kind, a source for kinds 1 to 4 and a resolved destination.
  bool IsComplete();
  // Fills the display titles (and, for roots, volume types) from the volumes or the paths.
  void RefreshTitles(bool check_source_volume);
  // Two lines (levels 2 and 3) to an active log.
  void Dump(Log* log, const std::string& header) const;
  // The "PtMg" record; reading a wrong tag or version throws CArchiveException badSchema.
  void Serialize(mfc::CArchive& archive);

  bool SameSource(const PathMapping& other) const { return source_path_ == other.source_path_; }
  // The order of the quick search list: FileDestination mappings last (by filter description),
  // the others by source length, source, kind and descending id.
  static bool Precedes(const PathMapping& a, const PathMapping& b);

  bool operator==(const PathMapping& other) const { return SameSource(other); }
  bool operator!=(const PathMapping& other) const { return !SameSource(other); }
  bool operator<=(const PathMapping& other) const {
    return SameSource(other) || Precedes(*this, other);
  }
  bool operator>(const PathMapping& other) const { return !(*this <= other); }
  bool operator>=(const PathMapping& other) const { return !Precedes(*this, other); }

  const FileTreeFilterPtr& GetFilter() const { return filter_; }
  void SetFilter(const FileTreeFilterPtr& filter) { filter_ = filter; }
  std::int32_t GetId() const { return id_; }
  void SetId(std::int32_t id) { id_ = id; }
  std::int32_t GetKind() const { return kind_; }
  // The destination as it was set, with its variables; empty without variables.
  const FilePath& GetDestinationText() const { return destination_text_; }
  const FilePath& GetSourcePath() const { return source_path_; }
  const FilePath& GetScriptPath() const { return script_path_; }
  void SetScriptPath(const FilePath& path) { script_path_ = path; }
  const UNCPath& GetNetworkPath() const { return network_path_; }
  void SetNetworkPath(const UNCPath& path) { network_path_ = path; }
  std::int32_t GetDestinationVolumeType() const { return destination_volume_type_; }
  void SetDestinationVolumeType(std::int32_t type) { destination_volume_type_ = type; }
  std::int32_t GetSourceVolumeType() const { return source_volume_type_; }
  void SetSourceVolumeType(std::int32_t type) { source_volume_type_ = type; }
  const std::string& GetDestinationTitle() const { return destination_title_; }
  void SetDestinationTitle(const std::string& title) { destination_title_ = title; }
  const std::string& GetSourceTitle() const { return source_title_; }
  void SetSourceTitle(const std::string& title) { source_title_ = title; }
  const std::string& GetProvider() const { return provider_; }
  void SetProvider(const std::string& provider) { provider_ = provider; }
  // The name inside its script of a Script mapping.
  const std::string& GetName() const { return name_; }
  void SetName(const std::string& name) { name_ = name; }
  bool IsConnected() const { return connected_; }
  void SetConnected(bool connected) { connected_ = connected; }
  bool GetKeepSourceFolders() const { return keep_source_folders_; }
  void SetKeepSourceFolders(bool keep) { keep_source_folders_ = keep; }
  bool HoldsVariables() const { return holds_variables_; }
  // An existing non-empty destination was replaced by a different one.
  bool IsChanged() const { return changed_; }

 private:
  // Absolute, no trailing separator unless a root, long names.
  static void Normalize(FilePath& path);

  FileTreeFilterPtr filter_;
  std::int32_t id_;
  std::int32_t kind_;
  FilePath destination_path_;
  FilePath destination_text_;
  FilePath source_path_;
  FilePath script_path_;
  UNCPath network_path_;
  std::int32_t destination_volume_type_ = kNoVolume;
  std::int32_t source_volume_type_ = kNoVolume;
  std::string destination_title_;
  std::string source_title_;
  std::string provider_;
  std::string name_;
  bool connected_ = false;
  bool keep_source_folders_ = false;
  bool holds_variables_ = false;
  bool changed_ = false;
};

using PathMappingPtr = ShareableReferenceCounterPtr<PathMapping>;

#endif  // ENGINE_ACCOUNTS_PATH_MAPPING_H_
