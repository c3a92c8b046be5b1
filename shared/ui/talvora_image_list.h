// The engine's image lists: TalvoraImageList (icons of the resource library, at 16 or 32
// pixels), ExtractedImageList (icons taken from files) and FileImageList (the image of a file
// path, with its caches and archive form).
#ifndef SHARED_UI_TALVORA_IMAGE_LIST_H_
#define SHARED_UI_TALVORA_IMAGE_LIST_H_

#include <map>
#include <string>
#include <vector>

#include "platform/res/afx_resource.h"
#include "platform/ui/image_list.h"

class TalvoraImageList : public mfc::CImageList {
 public:
  // 32 x 32 when large, else 16 x 16.
  explicit TalvoraImageList(bool large);
  // Large when the smaller of the two is above 16.
  TalvoraImageList(int width, int height);

  void Serialize(mfc::CArchive& archive) override;
  virtual bool IsLarge() const { return large_; }
  virtual int GetIconHeight() const { return height_; }
  virtual int GetIconWidth() const { return width_; }
  virtual int GetInitialCount() const { return 8; }
  virtual int GetGrowCount() const { return 1; }
  // Creates the list (ILC_COLOR8 | ILC_MASK) unless it exists; true when it exists.
  virtual bool Create();
  // Appends the icon resource of the list's size; throws mfc::CResourceException when it
  // cannot be loaded.
  virtual int AddIcon(win::UINT id, win::HINSTANCE resources = mfc::AfxGetResourceHandle());

 private:
  int width_;
  int height_;
  bool large_;
};

class ExtractedImageList : public TalvoraImageList {
 public:
  using TalvoraImageList::TalvoraImageList;

  // The icon numbers to extract (as ExtractIconEx takes them) and the file they come from.
  virtual std::vector<int> GetIconIndexes() const = 0;
  virtual std::string GetIconFileName() const = 0;
  // Appends icon `number` of `file` (-1 counts as 0) at the list's size: its image index, or -1.
  virtual int AddExtractedIcon(const std::string& file, int number);

  int GetInitialCount() const override;
  // Creates the list with the icons of GetIconIndexes; false, with no list, when one of them
  // cannot be extracted.
  bool Create() override;
  // "EIL1" and the list's stream form.
  void Serialize(mfc::CArchive& archive) override;
};

class FileImageList : public ExtractedImageList {
 public:
  FileImageList(bool large, bool dll_and_ocx_icons);

  int GetGrowCount() const override { return 16; }
  bool Create() override;
  std::vector<int> GetIconIndexes() const override;
  std::string GetIconFileName() const override { return "shell32.dll"; }
  // The same icon numbers as GetIconIndexes.
  virtual std::vector<int> GetFileIconIndexes() const;
  // Also "FIL2" and the extension and file-name caches; reading accepts "FIL1" (IsOldFormat).
  void Serialize(mfc::CArchive& archive) override;

  // The image of a path: 0 (a document) or 1 for what cannot be resolved.
  int GetIconIndex(const std::string& path);
  int GetSpecialFolderIcon(const std::string& name);
  bool IsOldFormat() const { return old_format_; }

 protected:
  // The images already made for extensions and for program files, by lower-cased name.
  std::map<std::string, int>& ExtensionIcons() { return extensions_; }
  std::map<std::string, int>& FileNameIcons() { return file_names_; }

 private:
  int IconOfExtension(const std::string& extension);
  int IconOfFile(const std::string& path, const std::string& extension);

  bool dll_and_ocx_icons_;
  bool old_format_ = false;
  std::map<std::string, int> extensions_;
  std::map<std::string, int> file_names_;
  std::map<std::string, int> special_folders_;
};

#endif  // SHARED_UI_TALVORA_IMAGE_LIST_H_
