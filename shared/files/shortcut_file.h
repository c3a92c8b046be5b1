// A shell link (".lnk") file edited through the shell's link object: load, read or change the
// target, arguments, working folder and icon, save, close.
#ifndef SHARED_FILES_SHORTCUT_FILE_H_
#define SHARED_FILES_SHORTCUT_FILE_H_

#include <string>

#include "platform/com/com_ptr.h"
#include "platform/win/types.h"
#include "shared/paths/file_path.h"

namespace win {
struct IShellLinkA;
struct IPersistFile;
struct ITEMIDLIST;
}  // namespace win

class ShortcutFile {
 public:
  ShortcutFile(const FilePath& path, bool read_only);
  // A closed object, not read-only, on the other's link file.
  ShortcutFile(const ShortcutFile& other);
  // Closes this object and takes the other's link file; the read-only flag stays.
  ShortcutFile& operator=(const ShortcutFile& other);
  virtual ~ShortcutFile();

  virtual void Close();
  virtual bool Open();
  virtual bool Load();
  virtual bool Save();
  // The ID list in task memory (CoTaskMemFree).
  virtual bool GetIDList(win::ITEMIDLIST** id_list);
  virtual bool SetIDList(const win::ITEMIDLIST* id_list);
  // An empty path succeeds without change.
  virtual bool SetTargetPath(const std::string& path);
  virtual std::string GetTargetPath();

  const FilePath& GetFilePath() const { return path_; }
  bool IsOpen() const;
  bool IsReadOnly() const { return read_only_; }

  std::string GetArguments();
  std::string GetWorkingDirectory();
  std::string GetIconLocation(int* index);
  bool SetArguments(const std::string& arguments);
  bool SetWorkingDirectory(const std::string& folder);
  bool SetIconLocation(const std::string& path, int index);
  bool SetRelativePath(const std::string& path);
  // Flags 0: any match and update, without user interface when no window is given.
  bool Resolve(win::HWND window, win::DWORD flags);

 protected:
  // Loads the link file into the interfaces `Open` created.
  bool LoadFile();
  // The interfaces are held and the object is not read-only.
  bool IsWritable() const;
  // CoInitialize for an `Open`; when it succeeded, `Close` makes the matching CoUninitialize.
  void InitializeCom();
  void ReleaseInterfaces();

  win::ComPtr<win::IShellLinkA> link_;
  win::ComPtr<win::IPersistFile> file_;

 private:
  bool read_only_;
  FilePath path_;
  bool com_initialized_ = false;
};

#endif  // SHARED_FILES_SHORTCUT_FILE_H_
