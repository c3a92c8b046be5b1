// TKYVImageList: a TalvoraImageList (or a class derived from it) that is also a KYVImageList.
// Program icons appended through AddIcon are recorded with the module's path and -id, icons of
// files with their path and number, so that every image can be sent by path or picture.
#ifndef ENGINE_KYVFILE_T_KYV_IMAGE_LIST_H_
#define ENGINE_KYVFILE_T_KYV_IMAGE_LIST_H_

#include <string>

#include "engine/kyvfile/kyv_image_list.h"
#include "platform/ui/icons.h"
#include "platform/ui/image_list.h"
#include "shared/ui/talvora_image_list.h"

template <class ImageList>
class TKYVImageList : public ImageList, public KYVImageList {
 public:
  using ImageList::ImageList;

  int AddIcon(win::UINT id, win::HINSTANCE resources = mfc::AfxGetResourceHandle()) override {
    int index = ImageList::AddIcon(id, resources);
    if (index >= 0)
      SetEntry(index, Entry{kHasImage, -static_cast<int>(id), GetModulePath()});
    return index;
  }
  int AddIconFromFile(const std::string& path, int number) override {
    win::HICON icon = nullptr;
    win::UINT found = this->IsLarge() ? win::ExtractIconEx(path.c_str(), number, &icon, nullptr, 1)
                                      : win::ExtractIconEx(path.c_str(), number, nullptr, &icon, 1);
    if (found != 1)
      return -1;
    int index = this->Add(icon);
    win::DestroyIcon(icon);
    if (index >= 0)
      SetEntry(index, Entry{kHasImage, number, path});
    return index;
  }
  int AddProgramIcon(win::UINT id) override { return AddIcon(id); }
  int GetKYVImageCount() const override { return this->GetImageCount(); }
  int GetKYVIconWidth() const override { return this->GetIconWidth(); }
  int GetKYVIconHeight() const override { return this->GetIconHeight(); }
  bool DrawIcon(mfc::CDC* dc, int index, win::POINT at) override {
    return this->Draw(dc, index, at, win::ILD_NORMAL);
  }
  bool DrawIconMask(mfc::CDC* dc, int index, win::POINT at) override {
    return this->Draw(dc, index, at, win::ILD_MASK);
  }
};

#endif  // ENGINE_KYVFILE_T_KYV_IMAGE_LIST_H_
