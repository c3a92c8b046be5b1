/*
 * Builds the folder of a new emulated Windows machine. CreateMachine checks the requested names
 * and time zone, then LayoutOf turns the Windows version into a set of paths from which both the
 * folder tree and the registry hives are made, so the two agree. The hives are collected in memory
 * by TreeWriter objects and then written out as files. The tree grows in a temporary folder beside
 * the target and is renamed at the end, so a failure leaves no half-made machine under the
 * target's name. UserSidOf goes the other way and reads the user's SID back from a machine.
 */
#include "platform/machine/machine_setup.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <random>
#include <vector>

#include "platform/machine/codepage.h"
#include "platform/machine/drive_table.h"
#include "platform/machine/hive_text.h"
#include "platform/machine/machine_address.h"
#include "platform/machine/machine_root.h"
#include "platform/machine/performance_counters.h"
#include "platform/machine/reg_key.h"
#include "platform/machine/time_zones.h"

namespace machine {
namespace {

// Ends the user's SID and is also written as the Rid of the user's SAM entry, so the two must come
// from this one constant. Windows numbers ordinary accounts from 1000 up and keeps lower numbers,
// such as 500 and 501, for built-in ones.
constexpr std::uint32_t kUserRid = 1000;

// Writes registry keys named by Windows-style paths ("Software\\Vendor") into a tree.
class TreeWriter {
 public:
  explicit TreeWriter(FileTime time) : root_(u""), time_(time) {}

  // Takes a path already split into names, so a backslash inside a name is not a separator here,
  // unlike in the overload below.
  RegKey& Key(const KeyPath& path) {
    RegKey* key = &root_;
    for (const auto& name : path)
      key = &key->AddSubkey(name, time_);
    return *key;
  }
  // Walks from the root for each call and adds what is missing, so callers may write values in any
  // order without making parents first. This relies on AddSubkey handing back a key that already
  // exists. "Software\Classes" gives two steps, and an empty path gives the root itself.
  RegKey& Key(std::string_view path) {
    RegKey* key = &root_;
    std::size_t start = 0;
    while (start < path.size()) {
      auto end = path.find('\\', start);
      if (end == std::string_view::npos)
        end = path.size();
      key = &key->AddSubkey(AnsiToWide(path.substr(start, end - start)), time_);
      // At the last name `end` is the path's size, so `start` passes it and the loop stops; a
      // trailing backslash adds no empty key.
      start = end + 1;
    }
    return *key;
  }
  // The default type 1 is REG_SZ. Callers pass 2 (REG_EXPAND_SZ) or 7 (REG_MULTI_SZ) for the other
  // types that hold UTF-16 text. An empty `name` sets the key's default value.
  void Text(std::string_view path,
            std::string_view name,
            std::string_view text,
            std::uint32_t type = 1) {
    Key(path).SetValue({AnsiToWide(name), type, Wide(text)});
  }
  void Expand(std::string_view path, std::string_view name, std::string_view text) {
    Text(path, name, text, 2);
  }
  void Dword(std::string_view path, std::string_view name, std::uint32_t number) {
    // Type 4 is REG_DWORD, stored with the low byte first whatever the host's byte order: 0x203
    // becomes 03 02 00 00.
    Key(path).SetValue(
        {AnsiToWide(name),
         4,
         {static_cast<std::uint8_t>(number), static_cast<std::uint8_t>(number >> 8),
          static_cast<std::uint8_t>(number >> 16), static_cast<std::uint8_t>(number >> 24)}});
  }
  void Binary(std::string_view path, std::string_view name, std::vector<std::uint8_t> data) {
    Key(path).SetValue({AnsiToWide(name), 3, std::move(data)});
  }
  const RegKey& root() const { return root_; }

 private:
  // Gives the bytes of a string value: UTF-16 with the low byte first, then one terminating null.
  // "A" becomes 41 00 00 00, and an empty text still becomes the two bytes 00 00. Nulls inside the
  // view count as text, which the multi-string values depend on.
  static std::vector<std::uint8_t> Wide(std::string_view text) {
    std::vector<std::uint8_t> bytes;
    for (char16_t c : AnsiToWide(text)) {
      bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
      bytes.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    bytes.insert(bytes.end(), {0, 0});
    return bytes;
  }

  RegKey root_;
  FileTime time_;
};

// Where an install of each version keeps things.
struct Layout {
  OsVersion os;
  bool nt;
  std::string windows;  // "C:\WINDOWS"
  std::string system;
  std::string profiles;  // folder holding the profiles
  std::string profile;   // the user's profile
  // Lies below `profile` on the NT family but not on 9x, so only NT code may cut the profile off
  // its front.
  std::string documents;
  std::string profile_variable;  // how User Shell Folders name the profile
};

// MakeFolders creates these paths and the hive writers name them, so a path changed here moves in
// both. Some values, such as ProfileImagePath, spell out the same folders with variables and have
// to be changed by hand.
Layout LayoutOf(const MachineTraits& traits) {
  Layout layout;
  layout.os = traits.os;
  layout.nt = IsNtFamily(traits.os);
  switch (traits.os) {
    case OsVersion::kWinXp:
    case OsVersion::kWin2000:
      layout.windows = traits.os == OsVersion::kWinXp ? "C:\\WINDOWS" : "C:\\WINNT";
      layout.system = layout.windows + "\\system32";
      layout.profiles = "C:\\Documents and Settings";
      layout.profile = layout.profiles + "\\" + traits.user;
      layout.documents = layout.profile + "\\My Documents";
      layout.profile_variable = "%USERPROFILE%";
      break;
    case OsVersion::kNt4:
      layout.windows = "C:\\WINNT";
      layout.system = layout.windows + "\\system32";
      layout.profiles = layout.windows + "\\Profiles";
      layout.profile = layout.profiles + "\\" + traits.user;
      layout.documents = layout.profile + "\\Personal";
      layout.profile_variable = "%USERPROFILE%";
      break;
    // Windows 95, 98 and Me. The documents folder stands at the root of the drive, outside the
    // profile, and the profile is named by its plain path instead of a variable.
    default:
      layout.windows = "C:\\WINDOWS";
      layout.system = layout.windows + "\\SYSTEM";
      layout.profiles = layout.windows + "\\Profiles";
      layout.profile = layout.profiles + "\\" + traits.user;
      layout.documents = "C:\\My Documents";
      layout.profile_variable = layout.profile;
      break;
  }
  return layout;
}

struct VersionInfo {
  const char* version;  // NT CurrentVersion, 9x VersionNumber
  const char* build;
  // Written as CSDVersion on NT and as SubVersionNumber on 9x, where the spaces around the letter
  // are part of the value.
  const char* service_pack;
  const char* name_9x;  // 9x "Version"
};

VersionInfo VersionOf(OsVersion os) {
  switch (os) {
    case OsVersion::kWin95:
      return {"4.00.950", "950", "", "Windows 95"};
    case OsVersion::kWin98:
      return {"4.10.2222", "2222", " A ", "Windows 98"};
    case OsVersion::kWinMe:
      return {"4.90.3000", "3000", "", "Windows Millennium Edition"};
    case OsVersion::kNt4:
      return {"4.0", "1381", "Service Pack 6", ""};
    case OsVersion::kWin2000:
      return {"5.0", "2195", "Service Pack 4", ""};
    case OsVersion::kWinXp:
      return {"5.1", "2600", "Service Pack 2", ""};
  }
  return {};
}

// An FNV-1a hash with the seed mixed into its start value. ASCII lower-case letters are hashed as
// upper case, so "pc" and "PC" give the same number, and the multiplication is meant to wrap at 32
// bits. CreateMachine uses different seeds to get a different number for each drive from one
// computer name.
std::uint32_t Hash(std::string_view text, std::uint32_t seed) {
  std::uint32_t hash = 2166136261u ^ seed;
  for (char c : text) {
    hash ^= static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    hash *= 16777619u;
  }
  return hash;
}

// Counts and checks the bytes of an ANSI name, so in a double-byte code page one character may use
// up two of `max`. The message converts the name to UTF-8 for display.
void CheckName(const std::string& name,
               std::size_t max,
               std::string_view refused,
               const char* what) {
  if (name.empty() || name.size() > max)
    throw MachineError(std::string("the ") + what + " must have 1 to " + std::to_string(max) +
                       " characters: \"" + AnsiToUtf8(name) + "\"");
  for (char c : name) {
    // The cast keeps bytes from 0x80 up from turning negative where char is signed; otherwise
    // accented letters would be refused as control characters.
    if (static_cast<unsigned char>(c) < 0x20 || refused.find(c) != std::string_view::npos)
      throw MachineError(std::string("the ") + what + " may not hold '" + std::string(1, c) +
                         "': \"" + AnsiToUtf8(name) + "\"");
  }
}

// A machine SID as setup draws it: three random 32-bit sub-authorities, so that no two machines
// share one, whatever their computer names.
std::string DrawMachineSid() {
  std::random_device random;
  // Leaves out 0 and 0xFFFFFFFF, the two ends of the 32-bit range.
  std::uniform_int_distribution<std::uint32_t> part(1, 0xFFFFFFFEu);
  std::string sid = "S-1-5-21";
  // Yields "S-1-5-21-a-b-c"; CreateMachine appends the user's number to make the full user SID.
  for (int i = 0; i < 3; ++i)
    sid += "-" + std::to_string(part(random));
  return sid;
}

// The host folder of a "C:\..." path inside the machine being built.
std::filesystem::path HostFolder(const std::filesystem::path& drive_c, std::string_view path) {
  std::filesystem::path host = drive_c;
  // Skips "C:\", so the path must begin with a drive, a colon and a backslash. "C:\WINDOWS\TEMP"
  // becomes WINDOWS/TEMP below `drive_c`, each name converted to UTF-8 on its own.
  std::size_t start = 3;
  while (start < path.size()) {
    auto end = path.find('\\', start);
    if (end == std::string_view::npos)
      end = path.size();
    host /= AnsiToUtf8(path.substr(start, end - start));
    start = end + 1;
  }
  return host;
}

void WriteText(const std::filesystem::path& file, const std::string& text) {
  // Binary mode keeps line ends exactly as the caller wrote them, which matters for the CR LF
  // pairs of AUTOEXEC.BAT.
  std::ofstream out(file, std::ios::binary);
  out << text;
  if (!out)
    throw MachineError("cannot write " + file.string());
}

// A SYSTEMTIME of a time change rule: year, month, day of week, day (the week), hour, minute,
// second, milliseconds, little-endian words.
// The binary form of a SID text of authority 5 or less ("S-1-5-21-a-b-c-1000"), as the
// ProfileList entry's "SID" value keeps it.
std::vector<std::uint8_t> SidBytes(const std::string& text) {
  std::vector<std::uint32_t> parts;
  // Starts behind "S-". For "S-1-5-21-a-b-c-1000" the parts are 1, 5, 21, a, b, c and 1000: the
  // revision, the authority and five sub-authorities.
  for (std::size_t at = 2; at < text.size();) {
    std::size_t end = text.find('-', at);
    if (end == std::string::npos)
      end = text.size();
    parts.push_back(static_cast<std::uint32_t>(std::stoul(text.substr(at, end - at))));
    at = end + 1;
  }
  // The fixed head of a binary SID is the revision, the count of sub-authorities (here 7 - 2 = 5)
  // and a six-byte authority with its high byte first. Only the last authority byte is filled in.
  // At least two parts must have been read.
  std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(parts[0]),
                                  static_cast<std::uint8_t>(parts.size() - 2),
                                  0,
                                  0,
                                  0,
                                  0,
                                  0,
                                  static_cast<std::uint8_t>(parts[1])};
  // Sub-authorities go low byte first, unlike the authority: 21 becomes 15 00 00 00. Five of them
  // behind the eight-byte head make 28 bytes.
  for (std::size_t i = 2; i < parts.size(); ++i) {
    for (int shift = 0; shift < 32; shift += 8)
      bytes.push_back(static_cast<std::uint8_t>(parts[i] >> shift));
  }
  return bytes;
}

std::vector<std::uint8_t> RuleBytes(const TimeChangeRule& rule) {
  // Year 0 marks a rule that recurs each year, and the day field then holds the week of the month,
  // with 5 meaning the last. Month 10, day of week 0, week 5, hour 3 is the last Sunday of October
  // at 3:00 and begins 00 00 0A 00 00 00 05 00 03 00.
  const std::uint16_t words[8] = {0, rule.month, rule.day_of_week, rule.week, rule.hour, 0, 0, 0};
  std::vector<std::uint8_t> bytes;
  for (std::uint16_t word : words) {
    bytes.push_back(static_cast<std::uint8_t>(word & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(word >> 8));
  }
  return bytes;
}

void WriteTimeZone(TreeWriter& hklm, const std::string& key, const TimeZone& zone) {
  // Biases are signed minutes that Windows adds to local time to get UTC, kept in an unsigned
  // DWORD as two's complement. A zone one hour ahead of UTC has -60, stored as 0xFFFFFFC4.
  hklm.Dword(key, "Bias", static_cast<std::uint32_t>(zone.bias));
  hklm.Text(key, "StandardName", zone.standard_name);
  hklm.Dword(key, "StandardBias", 0);
  hklm.Binary(key, "StandardStart", RuleBytes(zone.standard_start));
  hklm.Text(key, "DaylightName", zone.daylight_name);
  hklm.Dword(key, "DaylightBias", static_cast<std::uint32_t>(zone.daylight_bias));
  hklm.Binary(key, "DaylightStart", RuleBytes(zone.daylight_start));
}

// Fills the tree that becomes HKEY_LOCAL_MACHINE: first what both families share, then the part of
// the NT family or of 9x. `sid` is used only in the NT part.
void WriteSystemHive(TreeWriter& hklm,
                     const MachineTraits& traits,
                     const Layout& layout,
                     const std::string& sid) {
  const VersionInfo version = VersionOf(traits.os);
  const std::string product(OsProductName(traits.os));
  const std::string windows_cv = "Software\\Microsoft\\Windows\\CurrentVersion";
  const std::string nt_cv = "Software\\Microsoft\\Windows NT\\CurrentVersion";
  const std::string control = "System\\CurrentControlSet\\Control";
  const std::string program_files = "C:\\Program Files";

  hklm.Text(windows_cv, "ProgramFilesDir", program_files);
  hklm.Text(windows_cv, "CommonFilesDir", program_files + "\\Common Files");
  hklm.Key(windows_cv + "\\Run");
  hklm.Key(windows_cv + "\\RunOnce");
  hklm.Text(windows_cv + "\\App Paths\\NOTEPAD.EXE", "", layout.windows + "\\NOTEPAD.EXE");
  hklm.Text(windows_cv + "\\App Paths\\NOTEPAD.EXE", "Path", layout.windows);
  // The result is dereferenced without a test because CreateMachine has already refused a time
  // zone that FindTimeZone does not know. Another caller has to make the same check first.
  WriteTimeZone(hklm, control + "\\TimeZoneInformation", *FindTimeZone(traits.time_zone));
  hklm.Text(control + "\\ComputerName\\ComputerName", "ComputerName", traits.computer);
  hklm.Text(control + "\\ComputerName\\ActiveComputerName", "ComputerName", traits.computer);
  hklm.Text("Software\\Classes\\.txt", "", "txtfile");
  hklm.Text("Software\\Classes\\txtfile", "", "Text Document");
  hklm.Expand("Software\\Classes\\txtfile\\DefaultIcon", "", layout.system + "\\shell32.dll,-152");
  hklm.Key("Software\\Classes\\CLSID");

  const std::string common = layout.profiles + "\\All Users";
  const std::string shell = windows_cv + "\\Explorer\\Shell Folders";
  hklm.Text(shell, "Common Desktop", common + "\\Desktop");
  hklm.Text(shell, "Common Start Menu", common + "\\Start Menu");
  hklm.Text(shell, "Common Programs", common + "\\Start Menu\\Programs");
  hklm.Text(shell, "Common Startup", common + "\\Start Menu\\Programs\\Startup");
  if (traits.os == OsVersion::kWin2000 || traits.os == OsVersion::kWinXp) {
    hklm.Text(shell, "Common AppData", common + "\\Application Data");
    hklm.Text(shell, "Common Documents", common + "\\Documents");
  }

  // The two families keep the version, product and owner under different keys: NT below "Windows
  // NT\CurrentVersion", 9x below "Windows\CurrentVersion". The value names differ too, so each
  // branch writes its own set.
  if (layout.nt) {
    hklm.Text(nt_cv, "CurrentVersion", version.version);
    hklm.Text(nt_cv, "CurrentBuildNumber", version.build);
    hklm.Text(nt_cv, "CSDVersion", version.service_pack);
    hklm.Text(nt_cv, "CurrentType", "Uniprocessor Free");
    hklm.Text(nt_cv, "ProductName", product);
    hklm.Text(nt_cv, "RegisteredOwner", traits.user);
    hklm.Text(nt_cv, "RegisteredOrganization", traits.organization);
    hklm.Text(nt_cv, "SystemRoot", layout.windows);
    hklm.Text(nt_cv + "\\Winlogon", "DefaultUserName", traits.user);
    hklm.Text(nt_cv + "\\Winlogon", "DefaultDomainName", traits.computer);
    hklm.Text(nt_cv + "\\Winlogon", "Shell", "Explorer.exe");
    // Perflib lists counters as pairs of strings, the index and then the name, each ended by a
    // null. The terminator that Text adds at the end is the empty string that closes a
    // REG_MULTI_SZ list.
    std::string counters;
    for (const auto& counter : kCounterNames)
      counters += std::to_string(counter.index) + '\0' + counter.name + '\0';
    hklm.Text(nt_cv + "\\Perflib\\009", "Counters", counters, 7);
    const std::string profile_list = nt_cv + "\\ProfileList";
    // Once its variable is expanded, this must name the same folder as `layout.profile`:
    // C:\WINNT\Profiles on NT 4, C:\Documents and Settings on 2000 and XP.
    const std::string profile_image = traits.os == OsVersion::kNt4
                                          ? "%SystemRoot%\\Profiles\\" + traits.user
                                          : "%SystemDrive%\\Documents and Settings\\" + traits.user;
    // These names have to match the "All Users" and "Default User" folders that MakeFolders
    // creates below the profiles folder.
    if (traits.os != OsVersion::kNt4) {
      hklm.Expand(profile_list, "ProfilesDirectory", "%SystemDrive%\\Documents and Settings");
      hklm.Text(profile_list, "AllUsersProfile", "All Users");
      hklm.Text(profile_list, "DefaultUserProfile", "Default User");
    }
    hklm.Expand(profile_list + "\\" + sid, "ProfileImagePath", profile_image);
    hklm.Binary(profile_list + "\\" + sid, "SID", SidBytes(sid));
    hklm.Dword(profile_list + "\\" + sid, "Flags", 0);
    hklm.Dword(profile_list + "\\" + sid, "State", 0);

    const std::string environment = control + "\\Session Manager\\Environment";
    hklm.Text(environment, "ComSpec", layout.system + "\\cmd.exe", 2);
    hklm.Expand(environment, "Path", "%SystemRoot%\\system32;%SystemRoot%");
    hklm.Expand(environment, "windir", "%SystemRoot%");
    hklm.Text(environment, "OS", "Windows_NT");
    hklm.Text(environment, "PATHEXT", ".COM;.EXE;.BAT;.CMD");
    hklm.Expand(environment, "TEMP", "%SystemRoot%\\TEMP");
    hklm.Expand(environment, "TMP", "%SystemRoot%\\TEMP");
    hklm.Text(environment, "NUMBER_OF_PROCESSORS", "1");
    hklm.Text(environment, "PROCESSOR_ARCHITECTURE", "x86");

    // Local accounts, in a readable layout of this system's own.
    auto machine_sid = sid.substr(0, sid.rfind('-'));
    // Cutting at the last hyphen removes the user's number, so "S-1-5-21-a-b-c-1000" leaves the
    // machine's own "S-1-5-21-a-b-c".
    hklm.Text("SAM", "MachineSid", machine_sid);
    hklm.Text("SAM\\Users\\" + traits.user, "Sid", sid);
    hklm.Dword("SAM\\Users\\" + traits.user, "Rid", kUserRid);
    hklm.Text("SAM\\Users\\" + traits.user, "ProfilePath", layout.profile);
    // The built-in accounts, unless the user took one of their names.
    auto is = [&](std::string_view name) {
      // The sizes are compared first because std::equal reads as many characters from the user's
      // name as the built-in name has.
      return traits.user.size() == name.size() &&
             std::equal(name.begin(), name.end(), traits.user.begin(),
                        [](char a, char b) { return std::tolower(a) == std::tolower(b); });
    };
    // Registry key names ignore case, so for a user called "administrator" this would replace the
    // Rid 1000 written above with 500.
    if (!is("Administrator"))
      hklm.Dword("SAM\\Users\\Administrator", "Rid", 500);
    if (!is("Guest")) {
      hklm.Dword("SAM\\Users\\Guest", "Rid", 501);
      hklm.Dword("SAM\\Users\\Guest", "Flags", 0x203);  // disabled, as installed
    }
    // The length 14 counts the 13 letters and the null behind them. Without it the string would
    // end at that null, and the two member names would run together.
    hklm.Text("SAM\\Groups\\Administrators", "Members",
              std::string("Administrator\0", 14) + traits.user, 7);
    hklm.Text("SAM\\Groups\\Users", "Members", traits.user, 7);
    hklm.Text("SAM\\Groups\\Guests", "Members", "Guest", 7);
  } else {
    hklm.Text(windows_cv, "Version", version.name_9x);
    hklm.Text(windows_cv, "VersionNumber", version.version);
    hklm.Text(windows_cv, "SubVersionNumber", version.service_pack);
    hklm.Text(windows_cv, "ProductName", product);
    hklm.Text(windows_cv, "RegisteredOwner", traits.user);
    hklm.Text(windows_cv, "RegisteredOrganization", traits.organization);
    hklm.Text(windows_cv, "SystemRoot", layout.windows);
    hklm.Text(windows_cv + "\\Setup", "BootDir", "C:\\");
    hklm.Text(windows_cv + "\\Setup", "BootAutoexecFile", "C:\\AUTOEXEC.BAT");
    hklm.Text(windows_cv + "\\Winlogon", "DefaultUserName", traits.user);
    hklm.Text("Network\\Logon", "username", traits.user);
    hklm.Dword("Network\\Logon", "UserProfiles", 1);
    // With user profiles on, each user who logged on has an entry naming the profile folder.
    hklm.Text(windows_cv + "\\ProfileList\\" + traits.user, "ProfileImagePath", layout.profile);
    hklm.Text("System\\CurrentControlSet\\Services\\VxD\\VNETSUP", "ComputerName", traits.computer);
    hklm.Text("System\\CurrentControlSet\\Services\\VxD\\VNETSUP", "Workgroup", "WORKGROUP");
  }
}

// The shell folders of a profile: name and folder below the profile (empty: the documents
// folder).
struct ShellFolder {
  const char* name;
  std::string relative;
};

// Serves both the user's hive and the default user's, so the two name the same folders.
// MakeFolders keeps its own list, so an entry added here needs its folder added there.
std::vector<ShellFolder> ProfileShellFolders(bool nt5) {
  std::vector<ShellFolder> folders = {
      {"AppData", "\\Application Data"},
      {"Desktop", "\\Desktop"},
      {"Favorites", "\\Favorites"},
      {"Personal", ""},
      {"Programs", "\\Start Menu\\Programs"},
      {"Recent", "\\Recent"},
      {"SendTo", "\\SendTo"},
      {"Start Menu", "\\Start Menu"},
      {"Startup", "\\Start Menu\\Programs\\Startup"},
      {"Templates", "\\Templates"},
  };
  if (nt5)
    folders.push_back({"Local AppData", "\\Local Settings\\Application Data"});
  return folders;
}

// Fills the tree that becomes HKEY_CURRENT_USER. "Shell Folders" gets full paths, while "User
// Shell Folders" gets the form with a variable on NT and the same full path on 9x.
void WriteUserHive(TreeWriter& hkcu, const MachineTraits& traits, const Layout& layout) {
  const std::string explorer = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer";
  const std::string& profile = layout.profile;
  const std::string& variable = layout.profile_variable;
  const bool nt5 = traits.os == OsVersion::kWin2000 || traits.os == OsVersion::kWinXp;
  const std::vector<ShellFolder> folders = ProfileShellFolders(nt5);
  for (const auto& folder : folders) {
    bool documents = folder.relative.empty();
    std::string absolute = documents ? layout.documents : profile + folder.relative;
    hkcu.Text(explorer + "\\Shell Folders", folder.name, absolute);
    if (layout.nt) {
      // Replaces the profile at the front of the documents path with the variable: "C:\Documents
      // and Settings\User\My Documents" becomes "%USERPROFILE%\My Documents". This holds only
      // where the documents folder lies inside the profile, as it does in both NT layouts.
      std::string expanded = documents ? variable + layout.documents.substr(profile.size())
                                       : variable + folder.relative;
      hkcu.Expand(explorer + "\\User Shell Folders", folder.name, expanded);
    } else {
      hkcu.Text(explorer + "\\User Shell Folders", folder.name, absolute);
    }
  }
  hkcu.Key("Software\\Microsoft\\Windows\\CurrentVersion\\Run");
  hkcu.Key("Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce");
  hkcu.Key("Software\\Classes");
  hkcu.Text("Control Panel\\Desktop", "Wallpaper", "");
  hkcu.Text("Control Panel\\International", "Locale", "00000409");
  if (layout.nt) {
    std::string temp = nt5 ? "%USERPROFILE%\\Local Settings\\Temp" : "%SystemRoot%\\TEMP";
    hkcu.Expand("Environment", "TEMP", temp);
    hkcu.Expand("Environment", "TMP", temp);
  }
}

// The hive a new profile of an NT-family machine starts from ("Default User\NTUSER.DAT"): the
// user settings of a fresh install, with the shell folders named through %USERPROFILE% only.
void WriteDefaultUserHive(TreeWriter& hive, const MachineTraits& traits) {
  const std::string folders =
      "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
  const bool nt5 = traits.os == OsVersion::kWin2000 || traits.os == OsVersion::kWinXp;
  // Repeats the last part of the documents path from LayoutOf, because the layout only knows the
  // path for the named user. MakeFolders uses the same two names for the default user's folder.
  const std::string documents = nt5 ? "\\My Documents" : "\\Personal";
  for (const ShellFolder& folder : ProfileShellFolders(nt5)) {
    hive.Expand(folders, folder.name,
                "%USERPROFILE%" + (folder.relative.empty() ? documents : folder.relative));
  }
  hive.Key("Software\\Microsoft\\Windows\\CurrentVersion\\Run");
  hive.Key("Software\\Classes");
  hive.Text("Control Panel\\Desktop", "Wallpaper", "");
  hive.Text("Control Panel\\International", "Locale", "00000409");
  const std::string temp = nt5 ? "%USERPROFILE%\\Local Settings\\Temp" : "%SystemRoot%\\TEMP";
  hive.Expand("Environment", "TEMP", temp);
  hive.Expand("Environment", "TMP", temp);
}

// The profile folder that new profiles of an NT-family machine are copied from.
std::string DefaultUserFolder(const Layout& layout) {
  return layout.profiles + "\\Default User";
}

// Creates the folders that the hives name, for the user, for all users and, on NT, for the default
// user. It must run before the default user's NTUSER.DAT is written, since that file goes into a
// folder made here.
void MakeFolders(const std::filesystem::path& drive_c,
                 const MachineTraits& traits,
                 const Layout& layout) {
  std::vector<std::string> folders = {
      layout.windows,
      layout.system,
      layout.windows + "\\TEMP",
      "C:\\Program Files\\Common Files",
      layout.profile + "\\Desktop",
      layout.documents,
      layout.profile + "\\Start Menu\\Programs\\Startup",
      layout.profile + "\\Application Data",
      layout.profile + "\\Favorites",
      layout.profile + "\\Recent",
      layout.profile + "\\SendTo",
      layout.profile + "\\Templates",
      layout.profiles + "\\All Users\\Desktop",
      layout.profiles + "\\All Users\\Start Menu\\Programs\\Startup",
  };
  if (traits.os == OsVersion::kWin2000 || traits.os == OsVersion::kWinXp) {
    folders.push_back(layout.profile + "\\Local Settings\\Application Data");
    folders.push_back(layout.profile + "\\Local Settings\\Temp");
    folders.push_back(layout.profiles + "\\All Users\\Application Data");
    folders.push_back(layout.profiles + "\\All Users\\Documents");
    folders.push_back(DefaultUserFolder(layout) + "\\Local Settings\\Application Data");
  }
  if (layout.nt) {
    const std::string default_user = DefaultUserFolder(layout);
    const bool nt5 = traits.os == OsVersion::kWin2000 || traits.os == OsVersion::kWinXp;
    for (const char* relative :
         {"\\Desktop", "\\Start Menu\\Programs\\Startup", "\\Application Data", "\\Favorites",
          "\\Recent", "\\SendTo", "\\Templates"})
      folders.push_back(default_user + relative);
    folders.push_back(default_user + (nt5 ? "\\My Documents" : "\\Personal"));
  }
  // Parents are created on the way and existing folders are accepted, so the order of the list
  // does not matter and entries may overlap.
  for (const auto& folder : folders)
    std::filesystem::create_directories(HostFolder(drive_c, folder));
  // On NT the search path and TEMP are registry values; for 9x no such values are written, and
  // AUTOEXEC.BAT sets them instead.
  if (!layout.nt) {
    WriteText(drive_c / "AUTOEXEC.BAT",
              "SET PATH=C:\\WINDOWS;C:\\WINDOWS\\COMMAND\r\nSET TEMP=C:\\WINDOWS\\TEMP\r\n");
    WriteText(drive_c / "CONFIG.SYS", "");
  }
}

void WriteHiveFile(const std::filesystem::path& file,
                   const RegKey& root,
                   const std::string& relative_to) {
  // `relative_to` records which registry key the file stands for. It is passed with its
  // backslashes already doubled, as escaped hive text.
  HiveHeader header;
  header.relative_to = relative_to;
  WriteText(file, WriteHive(root, header));
}

}  // namespace

// Passes the name through FoldName as UTF-16 and back; when the result has no ANSI form, the name
// stays as given. CreateMachine stores this form, so a name to be compared with the stored one
// needs the same treatment.
std::string ComputerNameAsKept(const std::string& name) {
  return WideToAnsi(FoldName(AnsiToWide(name))).value_or(name);
}

std::string UserSidOf(const std::filesystem::path& dir) {
  std::ifstream in(dir / "user.reg", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  HiveHeader header;
  // A hive that cannot be parsed gives an empty string, the same answer as for a machine whose
  // hive names no SID, so callers cannot tell the two apart.
  try {
    ParseHive(text, (dir / "user.reg").string(), &header);
  } catch (const MachineError&) {
    return std::string();
  }
  // The SID is the last name of the key recorded in the hive's header, as CreateMachine wrote it.
  // A 9x machine has the user's name in that place, which fails the "S-1-" test and gives an empty
  // result.
  const std::size_t at = header.relative_to.rfind('\\');
  const std::string last =
      at == std::string::npos ? header.relative_to : header.relative_to.substr(at + 1);
  return last.starts_with("S-1-") ? last : std::string();
}

void CreateMachine(const std::filesystem::path& dir, const MachineTraits& requested) {
  MachineTraits traits = requested;
  // Converted before the check, so that CheckName sees the text that is written to the hives.
  traits.computer = ComputerNameAsKept(requested.computer);
  CheckName(traits.computer, 15, " \\/:*?\"<>|,~!@#$%^&'.(){}", "computer name");
  if (!FindTimeZone(traits.time_zone))
    throw MachineError("unknown time zone \"" + traits.time_zone +
                       "\" (a standard name such as \"" + std::string(kDefaultTimeZone) + "\")");
  // The user's name becomes part of registry paths, where TreeWriter would split it at a backslash
  // into two keys.
  CheckName(traits.user, 20, "\"/\\[]:;|=,+*?<>", "user name");
  std::error_code ec;
  // An existing empty folder is accepted and replaced at the end. A file, a folder with content or
  // a folder whose content cannot be listed is refused before anything is created.
  if (std::filesystem::exists(dir, ec) &&
      (!std::filesystem::is_directory(dir, ec) || !std::filesystem::is_empty(dir, ec)))
    throw MachineError("cannot create a machine in " + dir.string() +
                       ": it exists and is not an empty folder");
  // Made absolute first, so that a bare name such as "box" has the current folder as its parent.
  auto parent = std::filesystem::absolute(dir).parent_path();
  if (!std::filesystem::is_directory(parent, ec))
    throw MachineError("cannot create a machine in " + dir.string() + ": " + parent.string() +
                       " is not a folder");

  // Lies in the same parent as the target, so the final rename stays within one file system and
  // needs no copying. The process number keeps two processes building the same target apart, and
  // the next line clears what an earlier process with that number left.
  auto building =
      parent / ("." + dir.filename().string() + ".building" + std::to_string(::getpid()));
  std::filesystem::remove_all(building, ec);
  try {
    const Layout layout = LayoutOf(traits);
    const std::string sid = DrawMachineSid() + "-" + std::to_string(kUserRid);
    // Taken once, so the keys of all the hives are created with the same time.
    const FileTime now = FileTimeNow();
    auto drive_c = building / "drive_c";
    std::filesystem::create_directories(drive_c);
    std::filesystem::create_directories(building / "dosdevices");
    // The link is relative to dosdevices, so it still leads to drive_c after the rename and when
    // the whole machine is moved. Drive Z is the host's root folder.
    std::filesystem::create_directory_symlink("../drive_c", building / "dosdevices" / "c:");
    std::filesystem::create_directory_symlink("/", building / "dosdevices" / "z:");
    MakeFolders(drive_c, traits, layout);

    TreeWriter hklm(now), hkcu(now), userdef(now);
    WriteSystemHive(hklm, traits, layout, sid);
    const AddressPlace address = AddressPlaceOf(traits.os);
    // The lease is taken for `dir`, the final place, and not for the temporary folder, so both
    // handlers below release it under that same name.
    hklm.Key(address.key).SetValue(AddressValueOf(address, LeaseNextAddress(dir)));
    WriteUserHive(hkcu, traits, layout);
    userdef.Text("Control Panel\\International", "Locale", "00000409");
    if (layout.nt)
      userdef.Expand("Environment", "TEMP", "%SystemRoot%\\TEMP");
    WriteHiveFile(building / "system.reg", hklm.root(), "REGISTRY\\\\Machine");
    // HKEY_USERS names the user's hive by SID on NT, by user name on 9x.
    WriteHiveFile(building / "user.reg", hkcu.root(),
                  "REGISTRY\\\\User\\\\" + (layout.nt ? sid : EscapeText(AnsiToWide(traits.user))));
    WriteHiveFile(building / "userdef.reg", userdef.root(), "REGISTRY\\\\User\\\\.Default");
    if (layout.nt) {
      TreeWriter default_user(now);
      WriteDefaultUserHive(default_user, traits);
      WriteHiveFile(HostFolder(drive_c, DefaultUserFolder(layout)) / "NTUSER.DAT",
                    default_user.root(), "REGISTRY\\\\User\\\\.Default");
    }

    // NT-family machines get NTFS, Windows 95 gets FAT, and 98 and Me get FAT32.
    std::string file_system = layout.nt ? "NTFS" : traits.os == OsVersion::kWin95 ? "FAT" : "FAT32";
    SaveDriveTable(building, {DriveRecord{'C', DriveType::kFixed, "", Hash(traits.computer, 4),
                                          file_system, std::nullopt},
                              DriveRecord{'Z', DriveType::kFixed, "", Hash(traits.computer, 5),
                                          "NTFS", std::nullopt}});
    // Done as late as possible, so an earlier failure leaves the caller's empty folder alone. This
    // remove refuses a folder with content, so files put there in the meantime make the creation
    // fail and are not deleted.
    if (std::filesystem::exists(dir, ec))
      std::filesystem::remove(dir);
    std::filesystem::rename(building, dir);
  } catch (const std::filesystem::filesystem_error& e) {
    // Cleaning up with an error code cannot throw a file system error of its own that would hide
    // the first one. File system errors leave as MachineError, like the refusals above; others are
    // passed on unchanged.
    std::filesystem::remove_all(building, ec);
    ReleaseAddress(dir);
    throw MachineError("cannot create a machine in " + dir.string() + ": " + e.what());
  } catch (...) {
    std::filesystem::remove_all(building, ec);
    ReleaseAddress(dir);
    throw;
  }
}

}  // namespace machine
