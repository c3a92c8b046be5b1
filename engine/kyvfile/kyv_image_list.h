// KYVImageList: the icon bookkeeping behind the engine's image lists. Per image index it keeps
// where the icon came from (a file and an icon number), whether the list holds its picture, and
// which consumers already received it, so that a response sends each icon once: as an index, a
// path or a picture. TKYVImageList joins it to a concrete image list.
#ifndef ENGINE_KYVFILE_KYV_IMAGE_LIST_H_
#define ENGINE_KYVFILE_KYV_IMAGE_LIST_H_

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win/types.h"
#include "shared/memory/reference_counted_buffer.h"

class IconFormatParameterInfo;
class XMLArchive;

namespace mfc {
class CArchive;
class CDC;
}  // namespace mfc

class KYVImageList {
 public:
  // Entry flags; the consumer bits (IconConsumerBit) lie above them.
  static constexpr std::uint32_t kHasImage = 1;
  static constexpr std::uint32_t kSentInResponse = 2;

  struct Entry {
    std::uint32_t flags = 0;
    // Icon number in the file; -n is the program's own icon resource n.
    std::int32_t number = 0;
    std::string path;

    // "DILI", version 1, the image flag, number, path; a path holding a backslash is stored
    // empty with number 0. Reading refuses another tag or version as a bad schema.
    void Serialize(mfc::CArchive& archive);
  };

  // The bit marking that consumer `consumer` (1 to 11) received an icon; 0 for others.
  static std::uint32_t IconConsumerBit(std::int32_t consumer);

  KYVImageList() = default;
  KYVImageList(const KYVImageList&) = delete;
  KYVImageList& operator=(const KYVImageList&) = delete;
  virtual ~KYVImageList() = default;

  // The image index to use for an icon index; unchanged unless a list says otherwise.
  virtual int MapIconIndex(int index) { return index; }
  // Append an icon and record its entry; the new index, or -1.
  virtual int AddIconFromFile(const std::string& path, int number) = 0;
  virtual int AddProgramIcon(win::UINT id) = 0;
  // The image of a file path or an extension (".doc"); -1 when the list has none.
  virtual int GetIconOfPath(const std::string&) { return -1; }
  virtual int GetKYVImageCount() const = 0;
  virtual int GetKYVIconWidth() const = 0;
  virtual int GetKYVIconHeight() const = 0;
  // The Windows path of the module that holds the program's icons.
  virtual std::string GetModulePath() const;
  virtual bool DrawIcon(mfc::CDC* dc, int index, win::POINT at) = 0;
  virtual bool DrawIconMask(mfc::CDC* dc, int index, win::POINT at) = 0;
  // An element "Icon" for image `index` as `request` asks (format and consumer), sending its
  // path or picture at most once per response.
  virtual void WriteIcon(XMLArchive& archive,
                         const IconFormatParameterInfo& request,
                         int index,
                         const std::string& element_name);

  // The entry of `index`, created empty when missing.
  Entry& GetEntry(int index);
  void SetEntry(int index, const Entry& entry);
  int GetEntryCount() const { return static_cast<int>(entries_.size()); }
  // Before each response: forgets what was sent in the last one; consumer bits stay.
  void ResetSentIcons();
  // The icon on white at the list's size as a packed DIB: its mask at 1 bit without a request,
  // else the picture at 4 bits (colours "16"), 24 bits ("true") or the screen's depth. Empty
  // when no bitmap can be made.
  ReferenceCounterPtr<ByteBuffer> RenderIcon(int index, const IconFormatParameterInfo* request);

 protected:
  std::vector<Entry>& Entries() { return entries_; }

 private:
  bool IsModulePath(const std::string& path) const;

  bool default_file_announced_ = false;
  std::vector<Entry> entries_;
};

// The icon of `index` and then the request's extra icons, through the request's image list;
// nothing when the format is None, the index negative or the request has no image list.
void WriteIconElement(XMLArchive& archive, const IconFormatParameterInfo& request, int index);

#endif  // ENGINE_KYVFILE_KYV_IMAGE_LIST_H_
