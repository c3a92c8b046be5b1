#include "platform/win/machine_environment.h"

#include <map>

#include "platform/win/file_name.h"
#include "platform/win/machine_info.h"
#include "platform/win/registry.h"
#include "platform/win/registry_values.h"

namespace win {
namespace {

constexpr char kSystemEnvironment[] =
    "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";
constexpr char kProfileList[] = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";

class Builder {
 public:
  const std::string* Find(std::string_view name) const {
    auto it = index_.find(FoldName(name));
    return it == index_.end() ? nullptr : &list_[it->second].second;
  }

  void Set(std::string name, std::string value) {
    auto key = FoldName(name);
    auto it = index_.find(key);
    if (it != index_.end()) {
      list_[it->second].second = std::move(value);
      return;
    }
    index_[key] = list_.size();
    list_.emplace_back(std::move(name), std::move(value));
  }

  std::string Expand(std::string_view text) const {
    return ExpandVariables(text, [this](std::string_view name) { return Find(name); });
  }

  // The REG_SZ values of a key, then its REG_EXPAND_SZ values expanded with what is known by
  // then. A user's Path extends the system's.
  void AddKey(HKEY root, const char* key, bool user) {
    auto values = ReadRegistryValues(root, key);
    for (int pass = 0; pass < 2; ++pass) {
      for (const auto& [name, data] : values) {
        DWORD wanted = pass == 0 ? REG_SZ : REG_EXPAND_SZ;
        if (data.type != wanted)
          continue;
        std::string text(data.bytes.begin(), data.bytes.end());
        text = text.substr(0, text.find('\0'));
        if (pass == 1)
          text = Expand(text);
        const std::string* path = Find("Path");
        if (user && NamesEqual(name, "Path") && path && !path->empty())
          text = *path + ";" + text;
        Set(name, text);
      }
    }
  }

  EnvironmentList Take() { return std::move(list_); }

 private:
  EnvironmentList list_;
  std::map<std::string, std::size_t> index_;
};

std::string ProfileFolder(const Builder& builder, const std::string& user, bool nt4) {
  for (const auto& sid : ReadRegistrySubkeys(HKEY_LOCAL_MACHINE, kProfileList)) {
    auto image = ReadRegistryString(
        HKEY_LOCAL_MACHINE, (std::string(kProfileList) + "\\" + sid).c_str(), "ProfileImagePath");
    if (!image)
      continue;
    std::string folder = builder.Expand(*image);
    auto slash = folder.rfind('\\');
    if (NamesEqual(folder.substr(slash == std::string::npos ? 0 : slash + 1), user))
      return folder;
  }
  auto base = ReadRegistryString(HKEY_LOCAL_MACHINE, kProfileList, "ProfilesDirectory");
  std::string folder = base  ? builder.Expand(*base)
                       : nt4 ? builder.Expand("%SystemRoot%\\Profiles")
                             : builder.Expand("%SystemDrive%\\Documents and Settings");
  return folder + "\\" + user;
}

// A shared folder the ProfileList names ("ProgramData", "Public"), else `fallback` on the system
// drive.
std::string ProfileListFolder(const Builder& builder, const char* name, const char* fallback) {
  auto folder = ReadRegistryString(HKEY_LOCAL_MACHINE, kProfileList, name);
  if (folder && !folder->empty())
    return builder.Expand(*folder);
  return *builder.Find("SystemDrive") + fallback;
}

}  // namespace

std::string ExpandVariables(std::string_view text,
                            const std::function<const std::string*(std::string_view)>& lookup) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t open = text.find('%', i);
    if (open == std::string_view::npos)
      break;
    std::size_t close = text.find('%', open + 1);
    if (close == std::string_view::npos)
      break;
    out.append(text.substr(i, open - i));
    std::string_view name = text.substr(open + 1, close - open - 1);
    const std::string* value = name.empty() ? nullptr : lookup(name);
    if (value) {
      out += *value;
      i = close + 1;
    } else {
      // The second '%' may open the next name.
      out.append(text.substr(open, close - open));
      i = close;
    }
  }
  out.append(text.substr(std::min(i, text.size())));
  return out;
}

EnvironmentList MachineEnvironment() {
  Builder builder;
  MachineVersion version = ReadMachineVersion();
  std::string windows = WindowsDirectoryPath();
  std::string drive = windows.substr(0, 2);
  std::string user = LoggedOnUserName();
  std::string computer = MachineComputerName();
  if (!version.nt) {
    builder.Set("TMP", windows + "\\TEMP");
    builder.Set("TEMP", windows + "\\TEMP");
    builder.Set("PROMPT", "$p$g");
    builder.Set("winbootdir", windows);
    builder.Set("COMSPEC", windows + "\\COMMAND.COM");
    builder.Set("PATH", windows + ";" + windows + "\\COMMAND");
    builder.Set("windir", windows);
    return builder.Take();
  }
  builder.Set("SystemDrive", drive);
  builder.Set("SystemRoot", windows);
  builder.Set("windir", windows);
  builder.Set("OS", "Windows_NT");
  builder.Set("COMPUTERNAME", computer);
  builder.Set("USERNAME", user);
  builder.Set("USERDOMAIN", computer);
  builder.Set("LOGONSERVER", "\\\\" + computer);
  builder.AddKey(HKEY_LOCAL_MACHINE, kSystemEnvironment, false);
  std::string profile = ProfileFolder(builder, user, version.major < 5);
  builder.Set("USERPROFILE", profile);
  builder.Set("HOMEDRIVE", profile.substr(0, 2));
  builder.Set("HOMEPATH", profile.size() > 2 ? profile.substr(2) : "\\");
  if (version.major >= 6) {
    // Vista and later keep the shared folders by path in the ProfileList, as Wine does.
    const std::string program_data = ProfileListFolder(builder, "ProgramData", "\\ProgramData");
    builder.Set("ALLUSERSPROFILE", program_data);
    builder.Set("ProgramData", program_data);
    builder.Set("PUBLIC", ProfileListFolder(builder, "Public", "\\Users\\Public"));
    builder.Set("APPDATA", profile + "\\AppData\\Roaming");
    builder.Set("LOCALAPPDATA", profile + "\\AppData\\Local");
  } else if (version.major >= 5) {
    auto all_users = ReadRegistryString(HKEY_LOCAL_MACHINE, kProfileList, "AllUsersProfile");
    std::string base = profile.substr(0, profile.rfind('\\'));
    builder.Set("ALLUSERSPROFILE", base + "\\" + (all_users ? *all_users : "All Users"));
    builder.Set("APPDATA", profile + "\\Application Data");
  }
  if (version.major >= 5) {
    auto program_files = ReadRegistryString(
        HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir");
    builder.Set("ProgramFiles", program_files ? *program_files : drive + "\\Program Files");
    builder.Set("CommonProgramFiles", *builder.Find("ProgramFiles") + "\\Common Files");
  }
  if (!builder.Find("TEMP"))
    builder.Set("TEMP", windows + "\\TEMP");
  if (!builder.Find("TMP"))
    builder.Set("TMP", windows + "\\TEMP");
  // What the logon of the session put there (Wine writes the user's profile folders here).
  builder.AddKey(HKEY_CURRENT_USER, "Volatile Environment", false);
  builder.AddKey(HKEY_CURRENT_USER, "Environment", true);
  return builder.Take();
}

}  // namespace win
