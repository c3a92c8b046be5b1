/*
 * Keeps one entry per image index and writes icons into an XML response in the form a request asks
 * for. WriteIcon weighs the request's format and consumer against the entry's flags and, for a
 * picture, has RenderIcon draw through the derived list's DrawIcon and DrawIconMask. Consumer bits
 * last across responses, while kSentInResponse and default_file_announced_ hold for a single one,
 * so ResetSentIcons has to run before each response. WriteIconElement sends a request's main icon
 * and then its extras through the same path.
 */
#include "engine/kyvfile/kyv_image_list.h"

#include <algorithm>
#include <cstring>

#include "engine/request/icon_format_parameter_info.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/exception.h"
#include "platform/res/afx_resource.h"
#include "platform/ui/dc.h"
#include "platform/ui/gdi.h"
#include "platform/win/display.h"
#include "platform/win/library.h"
#include "shared/errors/string_utility.h"
#include "shared/ui/bitmap.h"
#include "shared/xml/xml_archive.h"

namespace {

constexpr char kEntryTag[4] = {'D', 'I', 'L', 'I'};
constexpr win::BYTE kEntryVersion = 1;
constexpr win::DWORD kLongestModulePath = 1024;

}  // namespace

void KYVImageList::Entry::Serialize(mfc::CArchive& archive) {
  if (archive.IsStoring()) {
    const bool full_path = path.find('\\') != std::string::npos;
    archive.Write(kEntryTag, sizeof kEntryTag);
    // Of the flags only the image bit is stored; the sent and consumer bits describe earlier
    // responses and mean nothing to a later reader.
    archive << kEntryVersion << static_cast<win::DWORD>(flags & kHasImage)
            << static_cast<win::LONG>(full_path ? 0 : number);
    archive << (full_path ? std::string() : path);
    return;
  }
  char tag[4] = {};
  win::BYTE version = 0;
  // The version is read only once the tag has matched, so a foreign tag is refused before more is
  // consumed.
  if (archive.Read(tag, sizeof tag) != sizeof tag || std::memcmp(tag, kEntryTag, sizeof tag) != 0 ||
      (archive >> version, version != kEntryVersion))
    mfc::AfxThrowArchiveException(mfc::CArchiveException::badSchema);
  win::DWORD read_flags = 0;
  win::LONG read_number = 0;
  archive >> read_flags >> read_number >> path;
  flags = read_flags;
  number = read_number;
}

// The bits do not follow the consumer numbers, so a shift cannot replace the table: consumer 1
// gives 0x100, 2 gives 0x10000, 6 gives 0x400 and 10 gives 0x200.
std::uint32_t KYVImageList::IconConsumerBit(std::int32_t consumer) {
  static constexpr std::uint32_t kBits[] = {0x100,    0x10000,  0x20000,  0x40000, 0x80000, 0x400,
                                            0x100000, 0x200000, 0x400000, 0x200,   0x800000};
  if (consumer < 1 || consumer > static_cast<std::int32_t>(std::size(kBits)))
    return 0;
  return kBits[consumer - 1];
}

std::string KYVImageList::GetModulePath() const {
  char name[kLongestModulePath] = {};
  win::DWORD length = win::GetModuleFileName(mfc::AfxGetResourceHandle(), name, sizeof name);
  return std::string(name, std::min<win::DWORD>(length, sizeof name));
}

bool KYVImageList::IsModulePath(const std::string& path) const {
  return StringUtility::CompareNoCase(path, GetModulePath()) == 0;
}

// Growing the table can move the entries, which invalidates references handed out earlier. The
// index must not be negative: it would pass the size test and become a huge position in the cast.
KYVImageList::Entry& KYVImageList::GetEntry(int index) {
  if (index >= static_cast<int>(entries_.size()))
    entries_.resize(static_cast<std::size_t>(index) + 1);
  return entries_[static_cast<std::size_t>(index)];
}

void KYVImageList::SetEntry(int index, const Entry& entry) {
  GetEntry(index) = entry;
}

void KYVImageList::ResetSentIcons() {
  default_file_announced_ = false;
  for (Entry& entry : entries_)
    entry.flags &= ~kSentInResponse;
}

void KYVImageList::WriteIcon(XMLArchive& archive,
                             const IconFormatParameterInfo& request,
                             int index,
                             const std::string& element_name) {
  XMLArchive::ElementScope icon(archive, "Icon");
  archive << XMLArchive::Tag("Index", XMLArchive::kAttribute) << index;
  if (!element_name.empty())
    archive << XMLArchive::Tag("ElementName", XMLArchive::kAttribute) << element_name;
  // An index beyond every image (a stored item may carry any number) has nothing to send; its
  // entry is not made, so a crafted number cannot grow the table.
  if (index < 0 || index >= std::max(GetKYVImageCount(), GetEntryCount()))
    return;
  // This reference is used to the end of the method, so nothing called from here, drawing
  // included, may grow the table.
  Entry& entry = GetEntry(index);
  const std::uint32_t consumer = IconConsumerBit(request.GetIconKind());
  std::int32_t format = request.GetFormat();
  // The index alone is enough once this consumer has received the icon. Otherwise the request is
  // handled as one for the path, which in turn falls back to the picture when the entry has no
  // path.
  if (format == IconFormatParameterInfo::kIndex) {
    if (entry.flags & consumer)
      return;
    format = IconFormatParameterInfo::kPath;
  }
  if (entry.flags & kSentInResponse)
    return;
  bool sent = false;
  const bool sends_path =
      format == IconFormatParameterInfo::kPath || format == IconFormatParameterInfo::kAll;
  if (sends_path && !entry.path.empty()) {
    // The first icon from the program's own module sends the full path marked DefaultFile; later
    // ones in the same response send an empty Path instead of repeating it.
    const bool module = IsModulePath(entry.path);
    archive << XMLArchive::Tag("Path")
            << (default_file_announced_ && module ? std::string() : entry.path);
    if (entry.number != 0)
      archive << XMLArchive::Tag("Number", XMLArchive::kAttribute) << entry.number;
    if (!default_file_announced_ && module) {
      archive << XMLArchive::Tag("DefaultFile", XMLArchive::kAttribute) << true;
      default_file_announced_ = true;
    }
    sent = true;
  }
  const bool sends_image = format == IconFormatParameterInfo::kImage ||
                           format == IconFormatParameterInfo::kAll ||
                           (format == IconFormatParameterInfo::kPath && entry.path.empty());
  if (sends_image && (entry.flags & kHasImage)) {
    // Both pictures are rendered before either is written, so the element never carries a mask
    // without its image.
    auto mask = RenderIcon(index, nullptr);
    auto image = RenderIcon(index, &request);
    if (mask && image) {
      XMLArchive::Binary mask_bytes(mask->GetData(), mask->GetSize());
      XMLArchive::Binary image_bytes(image->GetData(), image->GetSize());
      archive << XMLArchive::Tag("Mask") << mask_bytes;
      archive << XMLArchive::Tag("Image") << image_bytes;
      sent = true;
    }
  }
  // When nothing was sent the flags stay as they are, and a later request tries this icon again.
  if (sent)
    entry.flags |= consumer | kSentInResponse;
}

ReferenceCounterPtr<ByteBuffer> KYVImageList::RenderIcon(int index,
                                                         const IconFormatParameterInfo* request) {
  const int width = GetKYVIconWidth();
  const int height = GetKYVIconHeight();
  mfc::CDC* screen = mfc::CDC::FromHandle(win::GetDC(nullptr));
  mfc::CDC dc;
  Bitmap bitmap;
  if (!dc.CreateCompatibleDC(screen) || !bitmap.CreateCompatibleBitmap(screen, width, height))
    return {};
  mfc::CBitmap* old = dc.SelectObject(&bitmap);
  dc.BitBlt(0, 0, width, height, nullptr, 0, 0, win::WHITENESS);
  if (request)
    DrawIcon(&dc, index, win::POINT{0, 0});
  else
    DrawIconMask(&dc, index, win::POINT{0, 0});
  // GDI needs the bitmap out of the device context before its bits are read, and the bitmap,
  // declared after the context, is also destroyed before it.
  dc.SelectObject(old);
  int bits = 1;
  if (request) {
    if (request->GetColors() == IconFormatParameterInfo::k16Colors)
      bits = 4;
    else if (request->GetColors() == IconFormatParameterInfo::kTrueColors)
      bits = 24;
    else
      bits = 0;
  }
  return bitmap.GetDIB(bits);
}

void WriteIconElement(XMLArchive& archive, const IconFormatParameterInfo& request, int index) {
  KYVImageList* list = request.GetImageList();
  if (!list || request.GetFormat() == IconFormatParameterInfo::kNone || index < 0)
    return;
  list->WriteIcon(archive, request, index, std::string());
  for (const auto& [extra, element_name] : request.GetExtraIcons()) {
    if (extra >= 0)
      list->WriteIcon(archive, request, extra, element_name);
  }
}
