// An Internet shortcut (".url") file edited through the shell's Internet shortcut object; its
// target is the URL.
#ifndef SHARED_FILES_URL_SHORTCUT_FILE_H_
#define SHARED_FILES_URL_SHORTCUT_FILE_H_

#include "shared/files/shortcut_file.h"

namespace win {
struct IUniformResourceLocatorA;
}  // namespace win

class URLShortcutFile : public ShortcutFile {
 public:
  URLShortcutFile(const FilePath& path, bool read_only);
  URLShortcutFile(const URLShortcutFile& other);
  URLShortcutFile& operator=(const URLShortcutFile& other);
  ~URLShortcutFile() override;

  void Close() override;
  bool Open() override;
  bool Load() override;
  // An Internet shortcut has no ID list.
  bool GetIDList(win::ITEMIDLIST** id_list) override;
  bool SetIDList(const win::ITEMIDLIST* id_list) override;
  // Sets the URL; a text without a scheme gets the default one.
  bool SetTargetPath(const std::string& url) override;
  std::string GetTargetPath() override;

 private:
  win::ComPtr<win::IUniformResourceLocatorA> locator_;
};

#endif  // SHARED_FILES_URL_SHORTCUT_FILE_H_
