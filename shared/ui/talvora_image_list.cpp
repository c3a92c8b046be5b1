/*
 * Builds lists of icon images and turns a file path into an image index, extracting icons when
 * they are first needed. FileImageList::GetIconIndex makes sure the list exists, then sends the
 * path to the lookup for special folders, for single files or for extensions, and each lookup
 * remembers its answer in a map of its own. The remembered numbers are positions in the list, so
 * the archive form keeps the list and the stored maps together, the list first.
 */
#include "shared/ui/talvora_image_list.h"

#include <algorithm>
#include <cstring>

#include "platform/mfc/archive.h"
#include "platform/mfc/exception.h"
#include "platform/ui/icons.h"
#include "platform/win/error.h"
#include "platform/win/registry.h"
#include "platform/win/system_info.h"
#include "shared/time/operating_system_info.h"
#include "shared/ui/resource_helpers.h"
#include "shared/ui/special_folder_names.h"

namespace {

constexpr char kExtractedTag[4] = {'E', 'I', 'L', '1'};
constexpr char kFileTag[4] = {'F', 'I', 'L', '2'};
constexpr char kOldFileTag[4] = {'F', 'I', 'L', '1'};
// The three image constants are positions in kShellIcons and hold only while that table keeps its
// order: image 13 is resource 3.
constexpr int kDocumentImage = 0;
constexpr int kFolderImage = 1;
constexpr int kProgramImage = 13;
constexpr int kSpareFolderIcon = 4;  // the icon number of "shell32.dll" for unknown folders
constexpr int kSpareFolderImages = 16;
constexpr win::DWORD kLongestClassText = 1024;

// Resource ids of "shell32.dll"; the position is the image index.
constexpr int kShellIcons[] = {1, 4, 5, 16, 7, 8, 9, 10, 11, 12, 13, 2, 35, 3, 37, 40};

std::string Lower(std::string text) {
  // The cast keeps bytes above 127 from reaching tolower as negative numbers, which it does not
  // accept.
  for (char& c : text)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string Trim(const std::string& text) {
  auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos)
    return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The default value of a key of HKEY_CLASSES_ROOT, or nothing.
std::optional<std::string> ClassText(const std::string& key_name) {
  win::HKEY key = nullptr;
  if (win::RegOpenKeyEx(win::HKEY_CLASSES_ROOT, key_name.c_str(), 0, win::KEY_QUERY_VALUE, &key) !=
      win::ERROR_SUCCESS)
    return std::nullopt;
  char text[kLongestClassText + 1] = {};
  // One byte less than the buffer, which starts zeroed, so a value without its own terminator
  // still ends. A value over 1024 bytes makes the query fail and counts as no text.
  win::DWORD size = kLongestClassText;
  win::DWORD type = 0;
  win::LONG result =
      win::RegQueryValueEx(key, nullptr, nullptr, &type, reinterpret_cast<win::BYTE*>(text), &size);
  win::RegCloseKey(key);
  if (result != win::ERROR_SUCCESS || (type != win::REG_SZ && type != win::REG_EXPAND_SZ))
    return std::nullopt;
  return std::string(text, strnlen(text, kLongestClassText));
}

void WriteCache(mfc::CArchive& archive, const std::map<std::string, int>& cache) {
  archive << static_cast<win::DWORD>(cache.size());
  for (const auto& [text, index] : cache)
    archive << text << static_cast<win::LONG>(index);
}

// Entries naming no image of the list (a damaged file) are left out: they are looked up again.
void ReadCache(mfc::CArchive& archive, int images, std::map<std::string, int>* cache) {
  cache->clear();
  win::DWORD count = 0;
  archive >> count;
  for (win::DWORD i = 0; i < count; ++i) {
    std::string text;
    win::LONG index = 0;
    archive >> text >> index;
    if (index >= 0 && index < images)
      (*cache)[text] = index;
  }
}

std::string SystemFile(const char* name) {
  char folder[260] = {};
  win::GetSystemDirectory(folder, sizeof folder);
  return std::string(folder) + "\\" + name;
}

}  // namespace

TalvoraImageList::TalvoraImageList(bool large)
    : width_(large ? 32 : 16), height_(large ? 32 : 16), large_(large) {}

TalvoraImageList::TalvoraImageList(int width, int height)
    : width_(width), height_(height), large_(std::min(width, height) > 16) {}

// A plain list has no archive form; tags and images begin with ExtractedImageList.
void TalvoraImageList::Serialize(mfc::CArchive&) {}

bool TalvoraImageList::Create() {
  if (m_hImageList)
    return true;
  return CImageList::Create(GetIconWidth(), GetIconHeight(), win::ILC_COLOR8 | win::ILC_MASK,
                            GetInitialCount(), GetGrowCount());
}

int TalvoraImageList::AddIcon(win::UINT id, win::HINSTANCE resources) {
  bool shared = false;
  win::HICON icon = LoadIconResource(id, IsLarge(), &shared, resources);
  if (!icon)
    mfc::AfxThrowResourceException();
  int index = Add(icon);
  // The list holds its own copy of the image, so an icon that is not shared would leak if it were
  // not destroyed here.
  if (!shared)
    win::DestroyIcon(icon);
  return index;
}

int ExtractedImageList::GetInitialCount() const {
  return static_cast<int>(GetIconIndexes().size());
}

int ExtractedImageList::AddExtractedIcon(const std::string& file, int number) {
  win::HICON icon = nullptr;
  // ExtractIconEx takes 0 and up as positions and lower numbers as negated resource ids, but gives
  // -1 a special meaning. The -1 that FileImageList makes for resource 1 therefore becomes
  // position 0.
  int at = number == -1 ? 0 : number;
  win::UINT found = IsLarge() ? win::ExtractIconEx(file.c_str(), at, &icon, nullptr, 1)
                              : win::ExtractIconEx(file.c_str(), at, nullptr, &icon, 1);
  if (found != 1)
    return -1;
  // The -1 asks for a new image at the end. A failure returns -1 too and goes to the caller after
  // the icon has been destroyed.
  int index = win::ImageList_ReplaceIcon(m_hImageList, -1, icon);
  win::DestroyIcon(icon);
  return index;
}

bool ExtractedImageList::Create() {
  if (m_hImageList)
    return true;
  if (!TalvoraImageList::Create())
    return false;
  try {
    std::string file = GetIconFileName();
    for (int number : GetIconIndexes()) {
      // One missing icon would shift the index of every later one, so a single failure gives up
      // the whole list.
      if (AddExtractedIcon(file, number) < 0)
        mfc::AfxThrowResourceException();
    }
  } catch (const mfc::CResourceException&) {
    DeleteImageList();
    return false;
  }
  return true;
}

void ExtractedImageList::Serialize(mfc::CArchive& archive) {
  if (archive.IsStoring()) {
    archive.Write(kExtractedTag, sizeof kExtractedTag);
    Write(&archive);
    return;
  }
  char tag[4] = {};
  // The tests run in this order so that the list is read only after all four tag bytes have
  // matched.
  if (archive.Read(tag, sizeof tag) != sizeof tag ||
      std::memcmp(tag, kExtractedTag, sizeof tag) != 0 || !Read(&archive))
    mfc::AfxThrowArchiveException(mfc::CArchiveException::badSchema);
}

FileImageList::FileImageList(bool large, bool dll_and_ocx_icons)
    : ExtractedImageList(large), dll_and_ocx_icons_(dll_and_ocx_icons) {}

std::vector<int> FileImageList::GetIconIndexes() const {
  std::vector<int> numbers;
  // The minus sign selects by resource id: 4 becomes -4, and stays at position 1 as kFolderImage
  // expects.
  for (int id : kShellIcons)
    numbers.push_back(-id);
  return numbers;
}

std::vector<int> FileImageList::GetFileIconIndexes() const {
  return GetIconIndexes();
}

bool FileImageList::Create() {
  if (m_hImageList)
    return true;
  if (!ExtractedImageList::Create())
    return false;
  // The shell icons already fill images 0 to 15. If every extraction succeeds, the four folders
  // follow at 16 to 19 and the spare images at 20 to 35.
  for (const std::string& name : SpecialFolderNames())
    GetSpecialFolderIcon(name);
  for (int i = 0; i < kSpareFolderImages; ++i)
    AddExtractedIcon(GetIconFileName(), kSpareFolderIcon);
  return true;
}

int FileImageList::GetIconIndex(const std::string& path) {
  if (!Create())
    return kDocumentImage;
  // Tested before the extension, because a pseudo path has no dot and would otherwise end as a
  // document.
  if (IsSpecialFolderPath(path))
    return GetSpecialFolderIcon(GetSpecialFolderPathName(path));
  auto dot = path.find_last_of('.');
  auto backslash = path.find_last_of('\\');
  // A dot before the last backslash belongs to a folder: "C:\Docs.old\notes" has no extension and
  // gets image 0.
  if (dot == std::string::npos || (backslash != std::string::npos && dot < backslash))
    return kDocumentImage;
  std::string extension = Lower(path.substr(dot + 1));
  if (extension == "exe" || extension == "ico" ||
      (dll_and_ocx_icons_ && (extension == "dll" || extension == "ocx")))
    return IconOfFile(path, extension);
  return IconOfExtension(extension);
}

int FileImageList::IconOfExtension(const std::string& extension) {
  if (auto cached = extensions_.find(extension); cached != extensions_.end())
    return cached->second;
  int index = -1;
  // Two steps through the registry: the key ".txt" names a class, and the DefaultIcon key of that
  // class holds a text such as "shell32.dll,-152".
  auto file_class = ClassText("." + extension);
  auto icon = file_class ? ClassText(*file_class + "\\DefaultIcon") : std::nullopt;
  if (icon) {
    std::string file = *icon;
    int number = 0;
    auto comma = icon->find_last_of(',');
    // The last comma separates the number, so "a,b.dll,2" gives "a,b.dll" and 2. A text whose only
    // comma is its first character is taken whole, with number 0.
    if (icon->find(',', 1) != std::string::npos && comma != std::string::npos) {
      file = icon->substr(0, comma);
      // For a text of blanks only, npos + 1 is 0 and the whole text is erased.
      file.erase(file.find_last_not_of(" \t") + 1);
      std::string digits = Trim(icon->substr(comma + 1));
      number = std::atoi(digits.c_str());
    }
    index = AddExtractedIcon(file, number);
  }
  if (index < 0)
    index = kDocumentImage;
  // The fallback is remembered as well, so an extension without an icon costs the registry search
  // once.
  extensions_[extension] = index;
  return index;
}

int FileImageList::IconOfFile(const std::string& path, const std::string& extension) {
  // Without a backslash npos + 1 is 0, so the whole path is the name.
  std::string name = path.substr(path.find_last_of('\\') + 1);
  // The key has neither folder nor extension: "C:\Missing\Setup.EXE" becomes "setup", and files
  // with that name share one image.
  name = Lower(name.substr(0, name.find_last_of('.')));
  if (auto cached = file_names_.find(name); cached != file_names_.end())
    return cached->second;
  int index = AddExtractedIcon(path, 0);
  // An "exe" without an icon gets the general program image; the other kinds fall back to the icon
  // of their class.
  if (index < 0)
    index = extension == "exe" ? kProgramImage : IconOfExtension(extension);
  file_names_[name] = index;
  return index;
}

int FileImageList::GetSpecialFolderIcon(const std::string& name) {
  if (name.empty())
    return kFolderImage;
  if (auto cached = special_folders_.find(name); cached != special_folders_.end())
    return cached->second;
  struct Choice {
    const char* file;
    int numbers[4];  // Personal, My Pictures, My Music, My Video; -1 none
  };
  static constexpr Choice kOld = {"shell32.dll", {20, -1, -1, -1}};
  static constexpr Choice kMillennium = {"mydocs.dll", {0, 1, -1, -1}};
  static constexpr Choice kXp = {"shell32.dll", {126, 127, 128, 129}};
  const Choice* choice = nullptr;
  switch (OperatingSystemInfo().GetOSType()) {
    case OperatingSystemInfo::kWindows95:
    case OperatingSystemInfo::kWindows98:
    case OperatingSystemInfo::kWindowsNT4:
      choice = &kOld;
      break;
    case OperatingSystemInfo::kWindows2000:
    case OperatingSystemInfo::kWindowsMillennium:
      choice = &kMillennium;
      break;
    case OperatingSystemInfo::kWindowsXP:
      choice = &kXp;
      break;
    // Here choice stays null and each folder takes the spare icon.
    default:
      break;
  }
  const auto& names = SpecialFolderNames();
  // A name outside the table gives position 4, which the next test stops before numbers is read
  // past its end. "My Music" is position 2: icon 128 on Windows XP, but -1 and so the spare icon
  // on Windows 98.
  auto position = std::find(names.begin(), names.end(), name) - names.begin();
  int index = -1;
  if (choice && position < 4 && choice->numbers[position] >= 0)
    index = AddExtractedIcon(SystemFile(choice->file), choice->numbers[position]);
  // The spare icon stands in both for a missing choice and for a failed extraction; if it fails
  // too, the folder image already in the list is used.
  if (index < 0)
    index = AddExtractedIcon(SystemFile("shell32.dll"), kSpareFolderIcon);
  if (index < 0)
    index = kFolderImage;
  special_folders_[name] = index;
  return index;
}

void FileImageList::Serialize(mfc::CArchive& archive) {
  ExtractedImageList::Serialize(archive);
  if (archive.IsStoring()) {
    archive.Write(kFileTag, sizeof kFileTag);
    // The order must match the reads below. special_folders_ is not stored, so a loaded list looks
    // those names up again.
    WriteCache(archive, extensions_);
    WriteCache(archive, file_names_);
    return;
  }
  char tag[4] = {};
  archive.Read(tag, sizeof tag);
  // The older tag only sets the flag; its caches are read in the same form.
  if (std::memcmp(tag, kOldFileTag, sizeof tag) == 0)
    old_format_ = true;
  else if (std::memcmp(tag, kFileTag, sizeof tag) != 0)
    mfc::AfxThrowArchiveException(mfc::CArchiveException::badSchema);
  // The base class has read the images by now, so GetImageCount() is the right bound for the
  // cached indexes. With 37 images, index 36 is kept and 37 is dropped.
  ReadCache(archive, GetImageCount(), &extensions_);
  ReadCache(archive, GetImageCount(), &file_names_);
}
