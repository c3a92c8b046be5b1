/*
 * Turns Icon elements into images of a list and back, keeping beside the images a record of their
 * source file and of what was delivered. Reading settles the index first, then takes a path or a
 * pair of bitmaps and makes that image current. Writing starts from the current index and sends
 * the index alone, a path, bitmaps or both. BeginSerialize has to run before the items of a body,
 * since it resets the state that belongs to one reply. Images and records share one numbering, so
 * record 3 describes image 3.
 */
#include "controls/xml/xml_image_list.h"

#include "controls/xml/xml_control_enumerations.h"
#include "controls/xml/xml_control_names.h"
#include "platform/ui/dc.h"
#include "platform/ui/icons.h"
#include "platform/win/error.h"
#include "platform/win/library.h"
#include "shared/errors/string_utility.h"
#include "shared/ui/bitmap.h"
#include "shared/ui/resource_helpers.h"
#include "shared/xml/xml_archive.h"

namespace names = XMLControl::names;

namespace {

// Sends the bare index for an image delivered before; one not delivered yet is treated as
// kFormatPath.
constexpr int kFormatIndex = 1;
constexpr int kFormatPath = 2;
constexpr int kFormatImage = 3;
constexpr int kFormatAll = 4;
constexpr int kSixteenColours = 0;
constexpr win::DWORD kLongestModulePath = 1024;

// The packed DIB in `block`, or null when it is none.
const win::BITMAPINFO* PackedDIB(const ByteBuffer* block) {
  if (!block || !block->GetData())
    return nullptr;
  // The header starts the block; an empty block has no data to point at.
  const auto* header = reinterpret_cast<const win::BITMAPINFOHEADER*>(block->GetData());
  return Bitmap::IsValidDIB(header, static_cast<std::size_t>(block->GetSize()))
             ? reinterpret_cast<const win::BITMAPINFO*>(block->GetData())
             : nullptr;
}

ReferenceCounterPtr<ByteBuffer> ReadBlock(XMLArchive& archive, const char* name) {
  XMLArchive::Binary bytes(static_cast<void*>(nullptr), 0);
  archive >> XMLArchive::Tag(name) >> bytes;
  return ReferenceCounterPtr<ByteBuffer>(
      new ByteBuffer(bytes.GetLength(), bytes.GetData(), bytes.GetLength()));
}

// A null or empty block still gives an element. Read back, that is a block without a DIB, which
// AddImageFromBits refuses, whereas an absent element counts as blank.
void WriteBlock(XMLArchive& archive, const char* name, const ByteBuffer* block) {
  XMLArchive::Binary bytes(block ? block->GetData() : nullptr, block ? block->GetSize() : 0);
  archive << XMLArchive::Tag(name) << bytes;
}

}  // namespace

XMLImageList::XMLImageList(bool large) : TalvoraImageList(large) {}

XMLImageList::XMLImageList(int width, int height) : TalvoraImageList(width, height) {}

void XMLImageList::SerializeIcon(XMLArchive& archive, int format, int colours) {
  if (archive.IsLoading())
    ReadIcon(archive);
  else
    WriteIcon(archive, format, colours);
}

void XMLImageList::Reset() {
  current_index_ = -1;
  default_file_written_ = false;
  default_file_.clear();
  records_.clear();
  if (m_hImageList)
    SetImageCount(0);
}

void XMLImageList::BeginSerialize(bool reading) {
  current_index_ = -1;
  default_file_written_ = false;
  if (!reading) {
    // kDelivered stays set across replies, so an image sent earlier can still go out as a bare
    // index; only the mark for the current reply is dropped.
    for (ImageRecord& record : records_)
      record.flags &= ~kDeliveredInReply;
  }
}

void XMLImageList::ReadIcon(XMLArchive& archive) {
  current_index_ = -1;
  int index = -1;
  // Index and ElementName are attributes of Icon itself, so they are read before the scope below
  // steps inside it.
  if (archive.HasAttribute(names::kIndex)) {
    archive >> XMLArchive::Tag(names::kIndex, XMLArchive::kAttribute) >> index;
    if (index < 0)
      throw XMLArchiveException(XMLArchiveException::kReadFailed, &archive,
                                win::ERROR_INVALID_DATA);
    current_index_ = index;
  }
  element_name_.clear();
  if (archive.HasAttribute(names::kElementName))
    archive >> XMLArchive::Tag(names::kElementName, XMLArchive::kAttribute) >> element_name_;
  XMLArchive::ElementScope icon(archive, names::kIcon);
  // An image already held is not loaded again: the content of the element is left unread, and
  // current_index_, set above, selects the held image.
  if (index >= 0 && index < static_cast<int>(records_.size()) &&
      (records_[static_cast<std::size_t>(index)].flags & kPresent))
    return;
  const std::string first = archive.CurrentName();
  if (first == names::kPath) {
    int number = 0;
    if (archive.HasAttribute(names::kNumber))
      archive >> XMLArchive::Tag(names::kNumber, XMLArchive::kAttribute) >> number;
    bool default_file = false;
    if (archive.HasAttribute(names::kDefaultFile))
      archive >> XMLArchive::Tag(names::kDefaultFile, XMLArchive::kAttribute) >> default_file;
    std::string path;
    archive >> XMLArchive::Tag(names::kPath) >> path;
    if (default_file) {
      if (path.empty())
        throw XMLArchiveException(XMLArchiveException::kReadFailed, &archive,
                                  win::ERROR_INVALID_PARAMETER);
      default_file_ = StringUtility::ToUpper(path);
      default_file_written_ = true;
    }
    LoadIconFromFile(path, number, index);
    return;
  }
  if (first != names::kMask && first != names::kImage)
    return;
  ReferenceCounterPtr<ByteBuffer> mask;
  ReferenceCounterPtr<ByteBuffer> image;
  if (archive.CurrentName() == names::kMask)
    mask = ReadBlock(archive, names::kMask);
  if (archive.CurrentName() == names::kImage)
    image = ReadBlock(archive, names::kImage);
  AddImageFromBits(mask.get(), image.get(), index);
}

void XMLImageList::WriteIcon(XMLArchive& archive, int format, int colours) {
  XMLArchive::ElementScope icon(archive, names::kIcon);
  archive << XMLArchive::Tag(names::kIndex, XMLArchive::kAttribute) << current_index_;
  if (!element_name_.empty())
    archive << XMLArchive::Tag(names::kElementName, XMLArchive::kAttribute) << element_name_;
  // An index no image stands at has nothing more to send; no record is made for it.
  if (current_index_ < 0 || current_index_ >= static_cast<int>(records_.size()))
    return;
  ImageRecord& record = records_[static_cast<std::size_t>(current_index_)];
  if (format == kFormatIndex) {
    if (record.flags & kDelivered)
      return;
    format = kFormatPath;
  }
  // Within one reply an image is described once, whatever the format; a further item that shows it
  // gets only the index.
  if (record.flags & kDeliveredInReply)
    return;
  if (format != kFormatImage && !record.path.empty()) {
    // The default file goes out in full once, marked DefaultFile, and as an empty Path afterwards.
    // With A.DLL as the default, the first icon writes A.DLL and the mark, and a later one from
    // the same file writes no text and, say, Number 3. The flag may change only after the text is
    // written, or the first Path would be empty too.
    const bool default_file = record.path == default_file_;
    archive << XMLArchive::Tag(names::kPath)
            << (default_file_written_ && default_file ? std::string() : record.path);
    if (record.number != 0)
      archive << XMLArchive::Tag(names::kNumber, XMLArchive::kAttribute) << record.number;
    if (!default_file_written_ && default_file) {
      archive << XMLArchive::Tag(names::kDefaultFile, XMLArchive::kAttribute) << true;
      default_file_written_ = true;
    }
    record.flags |= kDelivered | kDeliveredInReply;
    if (format == kFormatPath)
      return;
  }
  // An image without a path can be described only by its bits, so kFormatPath falls back to them.
  // kFormatAll arrives here after writing the path and adds the bitmaps.
  if ((format == kFormatPath && record.path.empty()) || format == kFormatImage ||
      format == kFormatAll) {
    ReferenceCounterPtr<ByteBuffer> mask = GetImageBits(-1);
    ReferenceCounterPtr<ByteBuffer> image = GetImageBits(colours == kSixteenColours ? 4 : 24);
    WriteBlock(archive, names::kMask, mask.get());
    WriteBlock(archive, names::kImage, image.get());
    record.flags |= kDelivered | kDeliveredInReply;
  }
}

bool XMLImageList::LoadIconFromFile(const std::string& path, int number, int index) {
  const std::string file = path.empty() ? default_file_ : path;
  // A number of -1 means the first icon. The record keeps the 0, so requests for -1 and 0 of one
  // file share an image.
  const int at = number == -1 ? 0 : number;
  const ImageRecord wanted{kPresent, at, StringUtility::ToUpper(file)};
  // An image is reused only when appending; a given index must hold the image itself, even if
  // another index has the same one.
  if (index < 0) {
    for (std::size_t i = 0; i < records_.size(); ++i) {
      if ((records_[i].flags & kPresent) && records_[i] == wanted) {
        current_index_ = static_cast<int>(i);
        return true;
      }
    }
  }
  auto extract = [&](const std::string& from) {
    win::HICON icon = nullptr;
    if (IsLarge())
      win::ExtractIconEx(from.c_str(), at, &icon, nullptr, 1);
    else
      win::ExtractIconEx(from.c_str(), at, nullptr, &icon, 1);
    return icon;
  };
  win::HICON icon = extract(file);
  if (!icon) {
    // The library search may find a bare file name where the extraction did not. The module is
    // loaded only to learn its full path, on which the extraction is tried again.
    if (win::HMODULE module =
            win::LoadLibraryEx(file.c_str(), nullptr, win::LOAD_WITH_ALTERED_SEARCH_PATH)) {
      char full_name[kLongestModulePath] = {};
      win::GetModuleFileName(module, full_name, sizeof full_name);
      win::FreeLibrary(module);
      icon = extract(full_name);
    }
  }
  bool shared = false;
  // An extracted icon is owned here and destroyed on both ways out below; a fallback reported as
  // shared must be left alone.
  if (!icon)
    icon = LoadIconResource(kFallbackIcon, IsLarge(), &shared);
  if (!Create()) {
    if (icon && !shared)
      win::DestroyIcon(icon);
    return false;
  }
  // An index beyond what the list can hold makes no image, and no record either.
  const int made = index < 0 ? Add(icon) : EnsureImageCount(index + 1) ? Replace(index, icon) : -1;
  if (icon && !shared)
    win::DestroyIcon(icon);
  if (made < 0)
    return false;
  index = made;
  // Replacing the whole record also clears the delivery flags, so the new content is described
  // again when it is next written.
  RecordAt(index) = wanted;
  current_index_ = index;
  return true;
}

ReferenceCounterPtr<ByteBuffer> XMLImageList::GetImageBits(int bits_per_pixel) {
  const int width = GetIconWidth();
  const int height = GetIconHeight();
  mfc::CDC* screen = mfc::CDC::FromHandle(win::GetDC(nullptr));
  mfc::CDC dc;
  Bitmap bitmap;
  if (!m_hImageList || current_index_ < 0 || current_index_ >= GetImageCount() ||
      !dc.CreateCompatibleDC(screen) || !bitmap.CreateCompatibleBitmap(screen, width, height))
    return ReferenceCounterPtr<ByteBuffer>(new ByteBuffer());
  mfc::CBitmap* old = dc.SelectObject(&bitmap);
  dc.BitBlt(0, 0, width, height, nullptr, 0, 0, win::WHITENESS);
  Draw(&dc, current_index_, win::POINT{0, 0},
       bits_per_pixel == -1 ? win::ILD_MASK : win::ILD_NORMAL);
  // The bitmap has to leave the DC before its bits are read, as GetDIBits demands, and before it
  // is destroyed, which happens ahead of the DC because it is declared later.
  dc.SelectObject(old);
  ReferenceCounterPtr<ByteBuffer> bits = bitmap.GetDIB(bits_per_pixel == -1 ? 1 : bits_per_pixel);
  return bits ? bits : ReferenceCounterPtr<ByteBuffer>(new ByteBuffer());
}

bool XMLImageList::AddImageFromBits(const ByteBuffer* mask, const ByteBuffer* image, int index) {
  const win::BITMAPINFO* mask_info = PackedDIB(mask);
  const win::BITMAPINFO* image_info = PackedDIB(image);
  if ((mask && !mask_info) || (image && !image_info) || !Create())
    return false;
  Bitmap mask_bitmap;
  Bitmap image_bitmap;
  if (mask_info && !mask_bitmap.CreateFromDIB(mask_info, nullptr, 0, 0, false))
    return false;
  const bool made = image_info ? image_bitmap.CreateFromDIB(image_info, nullptr, 0, 0, false)
                               : image_bitmap.CreateSolid(GetIconWidth(), GetIconHeight(),
                                                          win::RGB(255, 255, 255), nullptr);
  if (!made)
    return false;
  Bitmap* used_mask = mask_info ? &mask_bitmap : nullptr;
  if (index < 0) {
    index = Add(&image_bitmap, used_mask);
    if (index < 0)
      return false;
  } else if (!EnsureImageCount(index + 1) || !Replace(index, &image_bitmap, used_mask)) {
    return false;
  }
  // A record made here has an empty path, which is what tells WriteIcon to send the image as bits.
  RecordAt(index).flags |= kPresent;
  current_index_ = index;
  return true;
}

bool XMLImageList::EnsureImageCount(int count) {
  // The list must exist before its images can be counted. It is never shrunk here: with 8 images
  // and a count of 3 it stays at 8.
  return Create() && (GetImageCount() >= count || SetImageCount(static_cast<win::UINT>(count)));
}

XMLImageList::ImageRecord& XMLImageList::RecordAt(int index) {
  // With 2 records, index 4 grows the vector to 5, and the new records 2 and 3 have no flags and
  // so count as absent. Growing may move the records, so a reference must not be kept across
  // another call. The index must not be negative.
  if (index >= static_cast<int>(records_.size()))
    records_.resize(static_cast<std::size_t>(index) + 1);
  return records_[static_cast<std::size_t>(index)];
}
