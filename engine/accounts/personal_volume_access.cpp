/*
 * Reads, writes and deletes the network connections remembered for drive letters, each in a
 * registry key of its own below a given root. The getters load the entry on first use through
 * EnsureLoaded and then answer from memory, until ClearTexts drops the texts. Remember fills the
 * same members and saves them, while Forget deletes the key. The iterator moves a single
 * PersonalVolumeAccess over the drive numbers 1 to 26 and stops at those that exist.
 */
#include "engine/accounts/personal_volume_access.h"

#include "platform/win/error.h"
#include "platform/win/registry.h"
#include "shared/errors/string_utility.h"
#include "shared/paths/account_path.h"
#include "shared/paths/registry_key.h"
#include "shared/time/system_information.h"

namespace {

constexpr char kNtProvider[] = "Microsoft Windows Network";
constexpr char kNonNtProvider[] = "Microsoft Network";

// A REG_SZ value; false for a missing value or one of another type.
bool ReadText(win::HKEY key, const char* name, std::string* text) {
  // The first query only fetches the type and size, so that the buffer can be made to fit before
  // the second one fetches the data.
  win::DWORD type = 0;
  win::DWORD size = 0;
  if (win::RegQueryValueEx(key, name, nullptr, &type, nullptr, &size) != win::ERROR_SUCCESS ||
      type != win::REG_SZ)
    return false;
  std::string data(size, '\0');
  if (win::RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<win::BYTE*>(data.data()),
                           &size) != win::ERROR_SUCCESS)
    return false;
  // The size counts the terminating null if one was stored, and the registry does not guarantee
  // one. "abc" stored as 4 bytes is cut back to 3 characters.
  data.resize(size);
  while (!data.empty() && data.back() == '\0')
    data.pop_back();
  *text = data;
  return true;
}

win::LONG WriteText(win::HKEY key, const char* name, const std::string& text) {
  // The size of a REG_SZ value includes its terminating null, hence the 1: "abc" is written as 4
  // bytes.
  return win::RegSetValueEx(key, name, 0, win::REG_SZ,
                            reinterpret_cast<const win::BYTE*>(text.c_str()),
                            static_cast<win::DWORD>(text.size() + 1));
}

// The provider's name as the running system calls it.
std::string TranslateProvider(const std::string& provider) {
  // Only the two Microsoft names are exchanged, in whatever case they are written; another
  // provider's name passes unchanged.
  const bool nt = SystemInformation::Instance().IsWindowsNT();
  if (nt && StringUtility::CompareNoCase(provider, kNonNtProvider) == 0)
    return kNtProvider;
  if (!nt && StringUtility::CompareNoCase(provider, kNtProvider) == 0)
    return kNonNtProvider;
  return provider;
}

}  // namespace

PersonalVolumeAccess::PersonalVolumeAccess(int drive, win::HKEY root)
    : VolumeAccess(drive), root_(root) {}

PersonalVolumeAccess::PersonalVolumeAccess(const std::string& drive, win::HKEY root) : root_(root) {
  SetDriveLetter(drive);
}

void PersonalVolumeAccess::ClearTexts() {
  user_name_.clear();
  provider_name_.clear();
  remote_path_ = UNCPath();
  loaded_ = false;
}

std::string PersonalVolumeAccess::GetNetworkUser() {
  EnsureLoaded();
  return user_name_;
}

void PersonalVolumeAccess::SetDrive(int drive) {
  // Without this the getters would go on answering with the texts of the previous drive.
  ClearTexts();
  VolumeAccess::SetDrive(drive);
}

bool PersonalVolumeAccess::operator==(const VolumeAccess& other) const {
  if (this == &other)
    return true;
  // A plain VolumeAccess for the same drive is not equal, nor is an entry below another root. The
  // loaded texts play no part.
  const auto* personal = dynamic_cast<const PersonalVolumeAccess*>(&other);
  return personal && personal->Drive() == Drive() && personal->root_ == root_;
}

bool PersonalVolumeAccess::IsValid() const {
  return Drive() >= 1 && Drive() <= 26;
}

// Ignores the path: a new one goes in through Remember, which stores it together with its provider
// and user.
void PersonalVolumeAccess::SetUNCPath(const UNCPath& /*path*/) {}

UNCPath PersonalVolumeAccess::GetUNCPath() {
  return EnsureLoaded() ? remote_path_ : UNCPath();
}

std::string PersonalVolumeAccess::Root() {
  return GetUNCPath().GetString();
}

std::string PersonalVolumeAccess::GetNetworkProvider() {
  EnsureLoaded();
  return provider_name_;
}

int PersonalVolumeAccess::Type() {
  return EnsureLoaded() && remote_path_.IsUNC() && !provider_name_.empty() ? kRemote : kUnknown;
}

std::string PersonalVolumeAccess::EntryPath() const {
  // Drive 3 gives 'C', thus "Network\C" on Windows NT and "Network\Persistent\C" on other systems.
  const std::string letter = IsValid() ? std::string(1, static_cast<char>('A' + Drive() - 1)) : "";
  return (SystemInformation::Instance().IsWindowsNT() ? "Network\\" : "Network\\Persistent\\") +
         letter;
}

bool PersonalVolumeAccess::EnsureLoaded() {
  // A failed load leaves loaded_ false, so the next getter tries again and finds an entry made in
  // the meantime.
  if (!loaded_)
    loaded_ = Load();
  return loaded_;
}

bool PersonalVolumeAccess::Load() {
  if (!IsValid())
    return false;
  win::HKEY key = nullptr;
  const win::LONG opened = win::RegOpenKeyEx(root_, EntryPath().c_str(), 0, win::KEY_READ, &key);
  if (opened != win::ERROR_SUCCESS) {
    return Record(opened);
  }
  std::string provider;
  std::string remote;
  std::string user;
  // The values are gathered in locals and reach the members only when the whole entry is usable,
  // so a damaged one leaves no mixture behind. UserName must be present but may be empty.
  const bool complete = ReadText(key, "ProviderName", &provider) &&
                        ReadText(key, "RemotePath", &remote) && ReadText(key, "UserName", &user) &&
                        !provider.empty() && UNCPath(remote).IsUNC();
  win::RegCloseKey(key);
  if (!complete) {
    return Record(win::ERROR_INVALID_DATA);
  }
  provider_name_ = provider;
  remote_path_ = UNCPath(remote);
  user_name_ = user;
  return true;
}

bool PersonalVolumeAccess::Remember(const UNCPath& remote_path,
                                    const std::string& user_name,
                                    const std::string& provider_name) {
  if (!remote_path.IsUNC())
    return false;
  // Without a given provider, the one already remembered for this drive is used. This has to come
  // before the members are set, because GetNetworkProvider may load the entry and overwrite them.
  std::string provider = provider_name.empty() ? GetNetworkProvider() : provider_name;
  if (provider.empty()) {
    ClearTexts();
    return false;
  }
  remote_path_ = remote_path;
  provider_name_ = TranslateProvider(provider);
  user_name_ = user_name.empty() ? AccountPath::CurrentUser().GetString() : user_name;
  // Marks the members as current, so that the getters do not read the registry over them.
  loaded_ = true;
  if (!Save()) {
    // The texts were not saved completely, so they are dropped and the next getter reads what the
    // registry really holds.
    ClearTexts();
    return false;
  }
  return true;
}

bool PersonalVolumeAccess::Forget() {
  // Dropped before the deletion is tried, so the getters read the registry again even if it fails.
  ClearTexts();
  RegistryKey root(root_, 0x30019);
  if (!root.DeleteSubKey(EntryPath())) {
    return Record(root.GetLastError());
  }
  return true;
}

bool PersonalVolumeAccess::Save() {
  win::HKEY key = nullptr;
  win::LONG result = win::RegCreateKeyEx(root_, EntryPath().c_str(), 0, nullptr, 0,
                                         RegistryKey::kFullAccess, nullptr, &key, nullptr);
  if (result == win::ERROR_SUCCESS) {
    // Each value is written only if the one before it succeeded, so result keeps the first error
    // for Record, and the key is closed either way.
    result = WriteText(key, "ProviderName", provider_name_);
    if (result == win::ERROR_SUCCESS)
      result = WriteText(key, "RemotePath", remote_path_.GetString());
    if (result == win::ERROR_SUCCESS)
      result = WriteText(key, "UserName", user_name_);
    if (result == win::ERROR_SUCCESS && SystemInformation::Instance().IsWindowsNT()) {
      const win::DWORD connection_type = 1;
      result = win::RegSetValueEx(key, "ConnectionType", 0, win::REG_DWORD,
                                  reinterpret_cast<const win::BYTE*>(&connection_type),
                                  sizeof connection_type);
    }
    win::RegCloseKey(key);
  }
  return Record(result);
}

// PersonalVolumeAccessIterator

PersonalVolumeAccessIterator::PersonalVolumeAccessIterator(win::HKEY root)
    : current_(VolumeAccess::kNoDrive, root) {
  First();
}

void PersonalVolumeAccessIterator::Invalidate() {
  // Keeps the root key, so First and Last can search the same root again.
  current_ = PersonalVolumeAccess(VolumeAccess::kNoDrive, current_.GetRootKey());
}

bool PersonalVolumeAccessIterator::MoveTo(int from, int to, int step) {
  // The sign of step decides which end of the range stops the loop. With only C and Z present,
  // First tries 1 and 2 and stops at 3, Next stops at 26, and another Next starts at 27, tries
  // nothing and invalidates the iterator.
  for (int drive = from; step > 0 ? drive <= to : drive >= to; drive += step) {
    current_.SetDrive(drive);
    if (current_.Exists())
      return true;
  }
  Invalidate();
  return false;
}

bool PersonalVolumeAccessIterator::Previous() {
  // Once a search has failed, Previous and Next return false until First, Last or SetTo finds a
  // drive.
  return IsValid() && MoveTo(current_.Drive() - 1, 1, -1);
}

bool PersonalVolumeAccessIterator::Next() {
  return IsValid() && MoveTo(current_.Drive() + 1, 26, 1);
}

bool PersonalVolumeAccessIterator::IsValid() const {
  return current_.IsValid();
}

bool PersonalVolumeAccessIterator::SetTo(const VolumeAccess& volume) {
  const int drive = volume.Drive();
  // A range of one drive makes MoveTo test just that drive.
  if (drive >= 1 && drive <= 26 && MoveTo(drive, drive, 1))
    return true;
  current_ = PersonalVolumeAccess(VolumeAccess::kNoDrive, win::HKEY_CURRENT_USER);
  return false;
}

bool PersonalVolumeAccessIterator::Last() {
  return MoveTo(26, 1, -1);
}

bool PersonalVolumeAccessIterator::First() {
  return MoveTo(1, 26, 1);
}
