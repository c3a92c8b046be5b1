// QuorFileImageList: the image list of file icons kept in a KYV file, with the source of every
// icon, so that the wizard is sent each icon once.
#ifndef ENGINE_KYVFILE_QUOR_FILE_IMAGE_LIST_H_
#define ENGINE_KYVFILE_QUOR_FILE_IMAGE_LIST_H_

#include <string>

#include "engine/kyvfile/t_kyv_image_list.h"
#include "shared/ui/talvora_image_list.h"

class QuorFileImageList : public TKYVImageList<FileImageList> {
 public:
  // The program's own icon, appended after the file list's icons.
  static constexpr win::UINT kProgramIcon = 9001;

  QuorFileImageList(bool large, bool dll_and_ocx_icons)
      : TKYVImageList<FileImageList>(large, dll_and_ocx_icons) {}

  // The file image list and the program icon; false when either cannot be made.
  bool Create() override;
  int GetInitialCount() const override;
  // Every extracted icon is recorded with its file and number.
  int AddExtractedIcon(const std::string& file, int number) override;
  int AddIconFromFile(const std::string& path, int number) override;
  int GetIconOfPath(const std::string& path) override { return GetIconIndex(path); }
  // A list read in the form without entries has the program icon at 16 instead of 36.
  int MapIconIndex(int index) override;
  bool IsEarlierForm() const { return earlier_form_; }
  // Takes the icons of extensions and program files that `other` has and this list lacks.
  void MergeFrom(QuorFileImageList& other);
  // "KFIL", version 1, the entries, then the file image list. Reading also accepts the earlier
  // form that starts with the file image list.
  void Serialize(mfc::CArchive& archive) override;

 private:
  void MakeEntriesOfEarlierForm();

  bool earlier_form_ = false;
};

#endif  // ENGINE_KYVFILE_QUOR_FILE_IMAGE_LIST_H_
