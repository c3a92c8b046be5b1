/*
 * Builds file entries from names, find results or other KYV entries, and carries them to and from
 * find data, the binary archive and XML. The base KYV holds name, flags, size and times; its flags
 * decide which type a found entry gets and which optional fields the archive holds, so the base
 * part comes first in construction and loading. NameCase supplies the casing where no title is
 * given. The extension is a cache derived from the name, emptied where code here renames an
 * existing entry.
 */
#include "engine/storage/file_kyv.h"

#include <cstdio>
#include <cstring>

#include "engine/kyvfile/kyv_image_list.h"
#include "engine/request/icon_format_parameter_info.h"
#include "engine/storage/file_titles.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/exception.h"
#include "platform/res/version.h"
#include "platform/win/error.h"
#include "platform/win/find_file.h"
#include "shared/logs/log.h"
#include "shared/paths/file_path.h"
#include "shared/xml/xml_archive.h"

namespace {

constexpr std::uint32_t kFoundFlags = KYV::kHasSize | KYV::kHasTimes;

// The image lists' standard icons of drives and folders.
constexpr int kFolderIcon = 1;
constexpr int kFloppyDriveIcon = 4;
constexpr int kRemovableDriveIcon = 5;
constexpr int kFixedDriveIcon = 6;
constexpr int kNetworkDriveIcon = 7;
constexpr int kDisconnectedNetworkDriveIcon = 8;
constexpr int kCdRomDriveIcon = 9;
constexpr int kRamDiskIcon = 10;

// The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined:
// high 1 and low 2 give 0x100000002.
std::uint64_t FromFileTime(const win::FILETIME& time) {
  return (std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
}

win::FILETIME ToFileTime(std::uint64_t time) {
  return win::FILETIME{static_cast<win::DWORD>(time), static_cast<win::DWORD>(time >> 32)};
}

// kValue marks a file and its absence a folder. SetFindData reads this bit to choose the type, so
// the base must be constructed with it.
std::uint32_t FoundFlags(const win::WIN32_FIND_DATA& find_data) {
  return kFoundFlags | ((find_data.dwFileAttributes & FileKYV::kDirectoryAttribute)
                            ? 0
                            : static_cast<std::uint32_t>(KYV::kValue));
}

// strnlen stops at the array's end, so a name that fills it without a terminator is not read past.
std::string FoundName(const win::WIN32_FIND_DATA& find_data) {
  return std::string(find_data.cFileName, strnlen(find_data.cFileName, sizeof find_data.cFileName));
}

}  // namespace

FileKYV::FileKYV(std::string name,
                 std::uint32_t flags,
                 int type,
                 std::uint8_t attributes,
                 std::string title,
                 std::string special_folder_name,
                 std::string special_folder_path)
    : KYV(std::move(name), flags),
      type_(type),
      attributes_(attributes),
      title_(std::move(title)),
      special_folder_name_(std::move(special_folder_name)),
      special_folder_path_(std::move(special_folder_path)) {
  // Only without a title is the name itself recased: README.TXT becomes Readme.txt as both name
  // and title. A given title leaves the name as passed.
  if (title_.empty()) {
    SetName(NameCase(GetName()));
    title_ = GetName();
  } else if (title_ != GetName()) {
    SetFlags(kHasTitle, true);
  }
  if (!special_folder_name_.empty())
    SetFlags(kHasSpecialFolderName, true);
  if (!special_folder_path_.empty())
    SetFlags(kHasSpecialFolderPath, true);
}

// The cast keeps the low byte of the 32-bit attributes, which includes the directory bit: 0x2010
// becomes 0x10.
FileKYV::FileKYV(const win::WIN32_FIND_DATA& find_data)
    : KYV(FoundName(find_data), FoundFlags(find_data)),
      attributes_(static_cast<std::uint8_t>(find_data.dwFileAttributes)) {
  SetFindData(find_data);
}

FileKYV::FileKYV(const win::WIN32_FIND_DATA& find_data, const win::VS_FIXEDFILEINFO& version)
    : KYV(FoundName(find_data), FoundFlags(find_data) | kHasVersion),
      attributes_(static_cast<std::uint8_t>(find_data.dwFileAttributes)) {
  SetFindData(find_data);
  SetVersion(version);
}

FileKYV::FileKYV(const KYV& other) : KYV(other) {
  // Tests the run-time type, so a file entry reached through a KYV reference keeps its type,
  // title, version and special folder data.
  if (auto* file = dynamic_cast<const FileKYV*>(&other)) {
    *this = *file;
    return;
  }
  bool is_file = other.GetFlags() & kValue;
  type_ = is_file ? kFile : kFolder;
  attributes_ = is_file ? 0 : kDirectoryAttribute;
  title_ = NameCase(GetName());
}

FileKYV::FileKYV(const FileKYV& other)
    : KYV(other),
      type_(other.type_),
      attributes_(other.attributes_),
      title_(other.title_),
      version_ms_(other.version_ms_),
      version_ls_(other.version_ls_),
      special_folder_name_(other.special_folder_name_),
      special_folder_path_(other.special_folder_path_) {}

FileKYV& FileKYV::operator=(const FileKYV& other) {
  if (this == &other)
    return *this;
  KYV::operator=(other);
  type_ = other.type_;
  attributes_ = other.attributes_;
  extension_.clear();
  title_ = other.title_;
  version_ms_ = other.version_ms_;
  version_ls_ = other.version_ls_;
  special_folder_name_ = other.special_folder_name_;
  special_folder_path_ = other.special_folder_path_;
  return *this;
}

int FileKYV::GetIconIndex(const FilePath& parent_folder, KYVImageList& images) const {
  switch (type_) {
    case kRemovableDrive:
      return images.MapIconIndex(kRemovableDriveIcon);
    case kFixedDrive:
      return images.MapIconIndex(kFixedDriveIcon);
    case kNetworkDrive:
      if (GetFlags() & kDisabled)
        return kDisconnectedNetworkDriveIcon;
      return images.MapIconIndex(kNetworkDriveIcon);
    case kCdRomDrive:
      return images.MapIconIndex(kCdRomDriveIcon);
    case kRamDisk:
      return images.MapIconIndex(kRamDiskIcon);
    case kFolder:
      return images.MapIconIndex(kFolderIcon);
    case kFloppyDrive:
      return images.MapIconIndex(kFloppyDriveIcon);
    case kFile:
    case kSpecialFolder:
      return images.GetIconOfPath(parent_folder.GetString() + '\\' + GetName());
    default:
      return -1;
  }
}

void FileKYV::SetFindData(const win::WIN32_FIND_DATA& find_data) {
  // The type comes from the entry's own kValue bit, not from find_data, so the flag must be right
  // before this call.
  type_ = (GetFlags() & kValue) ? kFile : kFolder;
  SetName(NameCase(FoundName(find_data)));
  extension_.clear();
  title_ = GetName();
  SetTime(FromFileTime(find_data.ftCreationTime), 1);
  SetTime(FromFileTime(find_data.ftLastWriteTime), 0);
  SetTime(FromFileTime(find_data.ftLastAccessTime), 2);
  SetSize((std::uint64_t{find_data.nFileSizeHigh} << 32) | find_data.nFileSizeLow);
}

void FileKYV::ToFindData(win::WIN32_FIND_DATA& find_data) const {
  // Zeroing first leaves a terminator after the name, which is cut to one byte less than the
  // array, and clears the fields not set below.
  find_data = win::WIN32_FIND_DATA{};
  find_data.dwFileAttributes = attributes_;
  find_data.ftCreationTime = ToFileTime(GetTime(1));
  find_data.ftLastWriteTime = ToFileTime(GetTime(0));
  find_data.ftLastAccessTime = ToFileTime(GetTime(2));
  find_data.nFileSizeHigh = static_cast<win::DWORD>(GetSize() >> 32);
  find_data.nFileSizeLow = static_cast<win::DWORD>(GetSize());
  const std::string& name = GetName();
  std::memcpy(find_data.cFileName, name.data(),
              std::min(name.size(), sizeof find_data.cFileName - 1));
}

void FileKYV::SetVersion(const win::VS_FIXEDFILEINFO& version) {
  version_ms_ = version.dwFileVersionMS;
  version_ls_ = version.dwFileVersionLS;
}

std::uint64_t FileKYV::GetVersion() const {
  // Packed so that plain integer comparison orders versions: 5.1.2600.0 is 0x00050001 and
  // 0x0A280000, giving 0x000500010A280000.
  return (std::uint64_t{version_ms_} << 32) | version_ls_;
}

const std::string& FileKYV::GetExtension() const {
  // An empty cache means not yet worked out, so a name without an extension is searched on each
  // call. archive.tar.gz gives gz, and a leading dot counts too: .profile gives profile.
  if (extension_.empty()) {
    const std::string& name = GetName();
    std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot + 1 < name.size())
      extension_ = name.substr(dot + 1);
  }
  return extension_;
}

bool FileKYV::DiffersFrom(const KYV& other) const {
  auto* file = dynamic_cast<const FileKYV*>(&other);
  if (!file)
    return true;
  if ((GetFlags() & kHasTitle) != (file->GetFlags() & kHasTitle))
    return false;
  if (title_ != file->title_)
    return false;
  // A type change counts here only when this entry is a drive or special folder: fixed against
  // network drive differs, while folder against special folder goes on to the later tests.
  if (type_ != file->type_ && type_ != kNoType && type_ != kFolder && type_ != kFile)
    return true;
  if (attributes_ != file->attributes_)
    return true;
  if ((GetFlags() & kRegister) && !(file->GetFlags() & kRegister))
    return true;
  return KYV::DiffersFrom(other);
}

void FileKYV::Dump(Log* log, const std::string& prefix) const {
  KYV::Dump(log, prefix);
  if (!log)
    return;
  char head[64];
  std::snprintf(head, sizeof head, "{type=%d, attribs=%08x, title=\"", type_,
                static_cast<unsigned>(attributes_));
  log->Write(prefix + head + title_ + "\"}", 3);
}

void FileKYV::Serialize(mfc::CArchive& archive) {
  // The base part goes first both ways: loading must restore the flags before the tests below can
  // tell which optional fields follow. Nothing marks the fields, so both branches must keep the
  // same order and conditions.
  KYV::Serialize(archive);
  if (archive.IsStoring()) {
    archive << static_cast<win::BYTE>(type_) << attributes_;
    if (GetFlags() & kHasTitle)
      archive << title_;
    if (HasVersion())
      archive << static_cast<win::DWORD>(version_ms_) << static_cast<win::DWORD>(version_ls_);
    if (GetFlags() & kHasSpecialFolderName)
      archive << special_folder_name_;
    if (GetFlags() & kHasSpecialFolderPath)
      archive << special_folder_path_;
    return;
  }
  extension_.clear();
  win::BYTE type = 0;
  archive >> type;
  // Type codes run from 0 to 9; a higher byte from the archive is refused before it reaches type_.
  if (type > kSpecialFolder)
    mfc::AfxThrowArchiveException(mfc::CArchiveException::genericException);
  type_ = type;
  archive >> attributes_;
  if (GetFlags() & kHasTitle)
    archive >> title_;
  else
    title_ = GetName();
  // Cleared first, since an entry loaded over older contents would otherwise keep a version the
  // archive does not hold.
  version_ms_ = 0;
  version_ls_ = 0;
  if (HasVersion()) {
    win::DWORD ms = 0;
    win::DWORD ls = 0;
    archive >> ms >> ls;
    version_ms_ = ms;
    version_ls_ = ls;
  }
  special_folder_name_.clear();
  special_folder_path_.clear();
  if (GetFlags() & kHasSpecialFolderName)
    archive >> special_folder_name_;
  if (GetFlags() & kHasSpecialFolderPath)
    archive >> special_folder_path_;
}

void FileKYV::SerializeXML(XMLArchive& archive,
                           const FilePath& parent_folder,
                           const IconFormatParameterInfo* icons) {
  if (archive.IsStoring()) {
    archive << XMLArchive::Tag("Name") << GetName();
    archive << XMLArchive::Tag("Title") << title_;
    archive << XMLArchive::Tag("Selected") << ((GetFlags() & kSelected) != 0);
    archive << XMLArchive::Tag("Enabled") << ((GetFlags() & kDisabled) == 0);
    if (icons && icons->GetImageList())
      WriteIconElement(archive, *icons, GetIconIndex(parent_folder, *icons->GetImageList()));
    archive << XMLArchive::Tag("SpecialFldrPath") << special_folder_path_;
    return;
  }
  std::string name;
  archive >> XMLArchive::Tag("Name") >> name;
  SetName(name);
  extension_.clear();
  // The other texts are the writer's to show; only the selection comes back.
  std::string ignored_text;
  bool ignored_flag = false;
  bool selected = false;
  // Elements are asked for in the order the storing branch writes them, so a change there needs
  // the same change here.
  XMLArchive::OptionalReader reader(archive);
  reader = "Title";
  reader >> ignored_text;
  reader = "Selected";
  reader >> selected;
  reader = "Enabled";
  reader >> ignored_flag;
  // The icon element, with its attributes and contents, is passed over whole.
  if (archive.CurrentName() == "Icon")
    XMLArchive::ElementScope icon(archive, "Icon");
  reader = "SpecialFldrPath";
  reader >> ignored_text;
  SetFlags(kSelected, selected);
  // The entry's own elements are used up here. What may follow is nothing, or the SubTree that
  // holds a folder's children, which is left for the caller to read.
  std::string next = archive.CurrentName();
  if (!next.empty() && next != "SubTree")
    throw XMLArchiveException(XMLArchiveException::kReadFailed, &archive,
                              win::ERROR_INVALID_PARAMETER);
}
