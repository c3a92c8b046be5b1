// XMLImageList: the image list of a control window that reads and writes the "Icon" elements of
// item XML. It records where each image came from and whether it was delivered already, so a
// peer sends each picture once and names it by its index afterwards.
#ifndef CONTROLS_XML_XML_IMAGE_LIST_H_
#define CONTROLS_XML_XML_IMAGE_LIST_H_

#include <string>
#include <vector>

#include "shared/memory/reference_counted_buffer.h"
#include "shared/ui/talvora_image_list.h"

class XMLArchive;

class XMLImageList : public TalvoraImageList {
 public:
  enum RecordFlag { kPresent = 1, kDelivered = 2, kDeliveredInReply = 4 };

  struct ImageRecord {
    int flags = 0;
    // The icon's number inside its file.
    int number = 0;
    // Upper-cased; empty for images that came as bitmaps.
    std::string path;

    bool operator==(const ImageRecord& other) const {
      return number == other.number && path == other.path;
    }
  };

  // 32 x 32 icons when large, else 16 x 16.
  explicit XMLImageList(bool large);
  XMLImageList(int width, int height);

  int GetGrowCount() const override { return 16; }

  // Reads one Icon element when the archive reads (the archive stands on it), else writes one
  // for the current index and element name. `format` and `colours` are the icon enumerations.
  // A negative Index raises XMLArchiveException code 9 with Win32 13, a DefaultFile Path
  // without text code 9 with Win32 87.
  virtual void SerializeIcon(XMLArchive& archive, int format, int colours);
  // Forgets every image and record.
  void Reset();
  // Before the items of one body: no current image, no default file written yet; before
  // writing, no image counts as written in this reply.
  void BeginSerialize(bool reading);

  // Makes image `index` (appends with a negative index) from icon `number` of `path`; an empty
  // path is the default file. A file without that icon gives the controls' fallback icon.
  bool LoadIconFromFile(const std::string& path, int number, int index);
  // The current image as a packed DIB of `bits_per_pixel` (-1: its 1-bit mask); empty when it
  // cannot be drawn.
  ReferenceCounterPtr<ByteBuffer> GetImageBits(int bits_per_pixel);
  // Makes image `index` (appends with a negative index) from two packed DIBs; a missing one is
  // blank. False, with nothing changed, when a block is not a packed DIB.
  bool AddImageFromBits(const ByteBuffer* mask, const ByteBuffer* image, int index);

  int GetCurrentIndex() const { return current_index_; }
  void SetCurrentIndex(int index) { current_index_ = index; }
  const std::string& GetElementName() const { return element_name_; }
  void SetElementName(const std::string& name) { element_name_ = name; }
  const std::string& GetDefaultFile() const { return default_file_; }
  const std::vector<ImageRecord>& GetRecords() const { return records_; }

  // The icon resource that stands for a file without the icon asked for.
  static constexpr win::UINT kFallbackIcon = 1300;

 private:
  void ReadIcon(XMLArchive& archive);
  void WriteIcon(XMLArchive& archive, int format, int colours);
  // Makes the list exist and holds at least `count` images.
  bool EnsureImageCount(int count);
  ImageRecord& RecordAt(int index);

  int current_index_ = -1;
  bool default_file_written_ = false;
  std::string default_file_;
  std::string element_name_;
  std::vector<ImageRecord> records_;
};

#endif  // CONTROLS_XML_XML_IMAGE_LIST_H_
