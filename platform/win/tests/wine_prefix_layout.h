// A machine root laid out as Wine 8's `wineboot -i` lays out a prefix for a Unix user, made
// without running Wine: dosdevices c: -> ../drive_c and z: -> /; drive_c/users/<user> with its
// Desktop, Documents, Downloads, Music, Pictures and Videos linked to the user's home folder, as
// Wine links them when the home has no folders of those names; drive_c/users/Public and
// drive_c/ProgramData as folders; and the hives with what Wine keeps of the user: the ProfileList
// (ProfilesDirectory, ProgramData, Public, the user's SID entry), no DefaultUserName under
// Winlogon, HKCU\Volatile Environment, the shell folders written with %USERPROFILE%, %PUBLIC% and
// %ProgramData%. The home folder lies beside the prefix, outside it. The process is pointed at
// the prefix.
#ifndef PLATFORM_WIN_TESTS_WINE_PREFIX_LAYOUT_H_
#define PLATFORM_WIN_TESTS_WINE_PREFIX_LAYOUT_H_

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/machine/machine_root.h"

namespace win::testing {

class WinePrefixLayout {
 public:
  explicit WinePrefixLayout(const std::string& user = "wineuser") : user_(user) {
    std::string pattern = (std::filesystem::temp_directory_path() / "vrnl-wine-XXXXXX").string();
    holder_ = ::mkdtemp(pattern.data());
    root_ = holder_ / "prefix";
    home_ = holder_ / "home";
    std::filesystem::create_directories(home_);
    std::filesystem::create_directories(root_ / "dosdevices");
    std::filesystem::create_directory_symlink("../drive_c", root_ / "dosdevices" / "c:");
    std::filesystem::create_directory_symlink("/", root_ / "dosdevices" / "z:");
    const auto users = root_ / "drive_c" / "users";
    for (const char* folder :
         {"AppData/Roaming/Microsoft/Windows/Templates", "AppData/Local", "Favorites", "Temp"})
      std::filesystem::create_directories(users / user_ / folder);
    for (const char* folder : {"Desktop", "Documents", "Downloads", "Music", "Pictures", "Videos"})
      std::filesystem::create_directory_symlink(home_, users / user_ / folder);
    for (const char* folder : {"Desktop", "Documents", "Music", "Pictures", "Videos"})
      std::filesystem::create_directories(users / "Public" / folder);
    std::filesystem::create_directories(root_ / "drive_c" / "ProgramData");
    std::filesystem::create_directories(root_ / "drive_c" / "windows" / "system32");
    Write("system.reg", SystemHive());
    Write("user.reg", UserHive());
    Write("userdef.reg",
          "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\User\\\\.Default\n\n"
          "#arch=win64\n\n");
    machine::SetCurrentRoot(root_);
  }
  ~WinePrefixLayout() {
    std::error_code ec;
    std::filesystem::remove_all(holder_, ec);
  }
  WinePrefixLayout(const WinePrefixLayout&) = delete;
  WinePrefixLayout& operator=(const WinePrefixLayout&) = delete;

  const std::filesystem::path& root() const { return root_; }
  const std::filesystem::path& home() const { return home_; }
  const std::string& user() const { return user_; }
  // The user's profile folder on the host: drive_c/users/<user>.
  std::filesystem::path profile() const { return root_ / "drive_c" / "users" / user_; }

 private:
  void Write(const char* name, const std::string& text) const {
    std::ofstream(root_ / name, std::ios::binary) << text;
  }

  std::string SystemHive() const {
    const std::string nt = "[Software\\\\Microsoft\\\\Windows NT\\\\CurrentVersion";
    const std::string explorer = "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Explorer";
    return "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\Machine\n\n"
           "#arch=win64\n\n" +
           nt +
           "] 1797689457\n"
           "\"CSDVersion\"=\"Service Pack 1\"\n\"CurrentBuild\"=\"7601\"\n"
           "\"CurrentBuildNumber\"=\"7601\"\n\"CurrentVersion\"=\"6.1\"\n"
           "\"ProductName\"=\"Microsoft Windows 7\"\n\"SystemRoot\"=\"C:\\\\windows\"\n\n" +
           nt +
           "\\\\ProfileList] 1797689458\n"
           "\"ProfilesDirectory\"=str(2):\"C:\\\\users\"\n"
           "\"ProgramData\"=str(2):\"C:\\\\ProgramData\"\n"
           "\"Public\"=str(2):\"C:\\\\users\\\\Public\"\n\n" +
           nt +
           "\\\\ProfileList\\\\S-1-5-21-0-0-0-1000] 1797689458\n"
           "\"Flags\"=dword:00000000\n\"ProfileImagePath\"=\"C:\\\\users\\\\" +
           user_ + "\"\n\n" + nt +
           "\\\\Winlogon] 1797689457\n\"Shell\"=\"explorer.exe\"\n\n"
           "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion] 1797689458\n"
           "\"ProgramFilesDir\"=\"C:\\\\Program Files\"\n\n" +
           explorer +
           "\\\\Shell Folders] 1797689456\n"
           "\"Common AppData\"=\"C:\\\\ProgramData\"\n"
           "\"Common Desktop\"=\"C:\\\\users\\\\Public\\\\Desktop\"\n"
           "\"Common Documents\"=\"C:\\\\users\\\\Public\\\\Documents\"\n\n" +
           explorer +
           "\\\\User Shell Folders] 1797689456\n"
           "\"Common AppData\"=str(2):\"%ProgramData%\"\n"
           "\"Common Desktop\"=str(2):\"%PUBLIC%\\\\Desktop\"\n"
           "\"Common Documents\"=str(2):\"%PUBLIC%\\\\Documents\"\n\n"
           "[System\\\\CurrentControlSet\\\\Control\\\\ComputerName\\\\ComputerName] 1797689454\n"
           "\"ComputerName\"=\"VM\"\n\n"
           "[System\\\\CurrentControlSet\\\\Control\\\\Session Manager\\\\Environment] 1797689457\n"
           "\"ComSpec\"=str(2):\"%SystemRoot%\\\\system32\\\\cmd.exe\"\n\"OS\"=\"Windows_NT\"\n"
           "\"PATH\"=str(2):\"%SystemRoot%\\\\system32;%SystemRoot%\"\n"
           "\"TEMP\"=str(2):\"%SystemRoot%\\\\temp\"\n\"TMP\"=str(2):\"%SystemRoot%\\\\temp\"\n"
           "\"windir\"=str(2):\"%SystemRoot%\"\n\n";
  }

  std::string UserHive() const {
    const std::string profile = "C:\\\\users\\\\" + user_;
    const std::string explorer = "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Explorer";
    return "WINE REGISTRY Version 2\n;; All keys relative to "
           "REGISTRY\\\\User\\\\S-1-5-21-0-0-0-1000\n\n#arch=win64\n\n"
           "[Environment] 1797689456\n\"TEMP\"=\"" +
           profile + "\\\\Temp\"\n\"TMP\"=\"" + profile + "\\\\Temp\"\n\n" + explorer +
           "\\\\Shell Folders] 1797689456\n"
           "\"AppData\"=\"" +
           profile + "\\\\AppData\\\\Roaming\"\n\"Desktop\"=\"" + profile +
           "\\\\Desktop\"\n\"Personal\"=\"" + profile + "\\\\Documents\"\n\"Templates\"=\"" +
           profile + "\\\\AppData\\\\Roaming\\\\Microsoft\\\\Windows\\\\Templates\"\n\n" +
           explorer +
           "\\\\User Shell Folders] 1797689456\n"
           "\"AppData\"=str(2):\"%USERPROFILE%\\\\AppData\\\\Roaming\"\n"
           "\"Desktop\"=str(2):\"%USERPROFILE%\\\\Desktop\"\n"
           "\"Local AppData\"=str(2):\"%USERPROFILE%\\\\AppData\\\\Local\"\n"
           "\"Personal\"=str(2):\"%USERPROFILE%\\\\Documents\"\n"
           "\"Templates\"=str(2):\"%USERPROFILE%\\\\AppData\\\\Roaming\\\\Microsoft\\\\Windows\\\\"
           "Templates\"\n\n"
           "[Volatile Environment] 1797689458\n\"APPDATA\"=\"" +
           profile +
           "\\\\AppData\\\\Roaming\"\n\"HOMEDRIVE\"=\"C:\"\n\"HOMEPATH\"=\"\\\\users\\\\" + user_ +
           "\"\n\"LOCALAPPDATA\"=\"" + profile +
           "\\\\AppData\\\\Local\"\n\"LOGONSERVER\"=\"\\\\\\\\VM\"\n\"USERDOMAIN\"=\"VM\"\n"
           "\"USERNAME\"=\"" +
           user_ + "\"\n\"USERPROFILE\"=\"" + profile + "\"\n\n";
  }

  std::string user_;
  std::filesystem::path holder_;
  std::filesystem::path root_;
  std::filesystem::path home_;
};

}  // namespace win::testing

#endif  // PLATFORM_WIN_TESTS_WINE_PREFIX_LAYOUT_H_
