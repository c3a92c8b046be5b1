// The entry of a drive, folder, file or special folder: a KYV with a type code, the file
// attributes, a display title, an optional file version and the key and real path of a special
// folder.
#ifndef ENGINE_STORAGE_FILE_KYV_H_
#define ENGINE_STORAGE_FILE_KYV_H_

#include <cstdint>
#include <string>

#include "engine/storage/kyv.h"

class FilePath;
class IconFormatParameterInfo;
class KYVImageList;
class XMLArchive;

namespace win {
struct WIN32_FIND_DATA;
struct VS_FIXEDFILEINFO;
}  // namespace win

class FileKYV : public KYV {
 public:
  // Type codes; the drive codes are those of GetVolumeType.
  static constexpr int kNoType = 0;
  static constexpr int kRemovableDrive = 1;
  static constexpr int kFixedDrive = 2;
  static constexpr int kNetworkDrive = 3;
  static constexpr int kCdRomDrive = 4;
  static constexpr int kRamDisk = 5;
  static constexpr int kFolder = 6;
  static constexpr int kFile = 7;
  static constexpr int kFloppyDrive = 8;
  static constexpr int kSpecialFolder = 9;

  // Flag word bits of the file side.
  static constexpr std::uint32_t kOrphanProfile = 0x4000;
  static constexpr std::uint32_t kHasTitle = 0x10000;
  static constexpr std::uint32_t kRegister = 0x20000;
  static constexpr std::uint32_t kHasVersion = 0x40000;
  // Left out of the file-tree walks: stored per account profile, or an orphan profile's folder.
  static constexpr std::uint32_t kNotMigrated = 0x80000;
  static constexpr std::uint32_t kHasSpecialFolderName = 0x100000;
  static constexpr std::uint32_t kHasSpecialFolderPath = 0x200000;

  static constexpr std::uint8_t kDirectoryAttribute = 0x10;

  // An empty title makes the name its NameCase form and the title that name; a title that differs
  // from the name sets kHasTitle.
  explicit FileKYV(std::string name = {},
                   std::uint32_t flags = 0,
                   int type = kNoType,
                   std::uint8_t attributes = 0,
                   std::string title = {},
                   std::string special_folder_name = {},
                   std::string special_folder_path = {});
  // An entry found on disk.
  explicit FileKYV(const win::WIN32_FIND_DATA& find_data);
  FileKYV(const win::WIN32_FIND_DATA& find_data, const win::VS_FIXEDFILEINFO& version);
  // A FileKYV is copied; any other entry gives a folder or file of its name with its KYV fields.
  explicit FileKYV(const KYV& other);
  FileKYV(const FileKYV& other);
  FileKYV& operator=(const FileKYV& other);

  std::uint32_t GetInheritedFlagsMask() const override { return 0x0F040012; }
  std::uint32_t GetMergedFlagsMask() const override { return 0x0F04801E; }
  std::uint32_t GetCopiedFlagsMask() const override { return 0x0F048016; }
  bool DiffersFrom(const KYV& other) const override;
  void Dump(Log* log, const std::string& prefix) const override;
  void Serialize(mfc::CArchive& archive) override;
  // Writes or reads the entry's elements, with its "Icon" when `icons` holds an image list;
  // reading takes only the name and the selection, and throws XMLArchiveException (code 9) when
  // anything but "SubTree" follows them.
  virtual void SerializeXML(XMLArchive& archive,
                            const FilePath& parent_folder,
                            const IconFormatParameterInfo* icons = nullptr);
  // The entry's image in `images`: a standard icon for drives and folders, a disabled network
  // drive's own one, the file's icon for files and special folders; -1 for an untyped entry.
  int GetIconIndex(const FilePath& parent_folder, KYVImageList& images) const;

  void SetFindData(const win::WIN32_FIND_DATA& find_data);
  void ToFindData(win::WIN32_FIND_DATA& find_data) const;
  void SetVersion(const win::VS_FIXEDFILEINFO& version);
  // Most significant double word first.
  std::uint64_t GetVersion() const;
  bool HasVersion() const { return HasFlags(kValue | kHasVersion); }

  int GetType() const { return type_; }
  std::uint8_t GetAttributes() const { return attributes_; }
  // The text after the name's last '.', empty when there is none or it ends the name.
  const std::string& GetExtension() const;
  const std::string& GetTitle() const { return title_; }
  const std::string& GetSpecialFolderName() const { return special_folder_name_; }
  const std::string& GetSpecialFolderPath() const { return special_folder_path_; }
  void SetRegistrationFlag(bool on) { SetFlags(kRegister, on); }

 private:
  int type_ = kNoType;
  std::uint8_t attributes_ = 0;
  mutable std::string extension_;
  std::string title_;
  std::uint32_t version_ms_ = 0;
  std::uint32_t version_ls_ = 0;
  std::string special_folder_name_;
  std::string special_folder_path_;
};

#endif  // ENGINE_STORAGE_FILE_KYV_H_
