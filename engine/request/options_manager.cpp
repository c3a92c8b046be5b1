/*
 * Keeps one use-counted OptionsManager for the process and serves option values through a cache in
 * front of the options component. A read asks the component only on a cache miss; a write goes to
 * the component first unless it is cache-only, then to the cache, then to the observers. Templates
 * pass through ReadBlock and TakeOption, which end in the same setters with cache-only set, so
 * observers hear of those changes too. The global mutex guards creation and destruction, while
 * lock_ guards the data of one manager. Initialize must come before GetInstance is of use.
 */
#include "engine/request/options_manager.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <utility>

#include "engine/request/kyv_option.h"
#include "engine/request/kyv_option_iterator.h"
#include "engine/request/kyv_xml_accessor.h"
#include "engine/request/option_names.h"
#include "platform/com/bstr.h"
#include "platform/com/variant.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/exception.h"
#include "shared/crypto/password_key_setting.h"
#include "shared/errors/com_exception.h"
#include "shared/errors/string_utility.h"

namespace {

// "KOMp" as a little-endian 32-bit value.
constexpr win::DWORD kBlockTag = 0x704D4F4B;
// ReadBlock accepts exactly this number, so raising it makes blocks written earlier unreadable
// unless ReadBlock learns to accept both.
constexpr win::BYTE kBlockVersion = 1;

// The process-wide state of the manager's lifetime.
struct Globals {
  // Must be recursive: Initialize holds it while the constructor calls GetOptionsFile, and
  // SetOptionsFile holds it across Uninitialize and Initialize.
  std::recursive_mutex mutex;
  std::string options_file;
  // Atomic because GetInstance reads it without taking the mutex.
  std::atomic<OptionsManager*> instance{nullptr};
  int use_count = 0;
  std::function<void()> log_options_applier;
};

// Allocated once and never deleted, so it remains usable by code that runs during static
// destruction at process exit.
Globals& TheGlobals() {
  static Globals& globals = *new Globals;
  return globals;
}

// Fills in name and type only; the setter then sets the one field that matches the type, and the
// others keep their defaults.
OptionsManager::OptionInfo ChangeOf(const std::string& name,
                                    OptionsManager::OptionInfo::Type type) {
  OptionsManager::OptionInfo info;
  info.name = name;
  info.type = type;
  return info;
}

// Copies the function under the mutex and calls it after this guard is released, so the applier
// may be replaced meanwhile. Does nothing when none is installed.
void ApplyLogOptions() {
  std::function<void()> applier;
  {
    std::lock_guard<std::recursive_mutex> guard(TheGlobals().mutex);
    applier = TheGlobals().log_options_applier;
  }
  if (applier)
    applier();
}

}  // namespace

std::span<const char* const> OptionsManager::GetKnownVersions() {
  static constexpr const char* kVersions[] = {"1.0", "2.0", "2.5", "3.0", "4.0"};
  return kVersions;
}

bool OptionsManager::Initialize() {
  Globals& globals = TheGlobals();
  bool created = false;
  {
    std::lock_guard<std::recursive_mutex> guard(globals.mutex);
    if (globals.use_count == 0) {
      // If the constructor throws, neither the pointer nor the count has changed, so a later call
      // can try again.
      globals.instance = new OptionsManager();
      created = true;
    }
    ++globals.use_count;
  }
  // Runs once the pointer and the count are set, so the applier can already reach the manager
  // through GetInstance.
  if (created)
    ApplyLogOptions();
  return true;
}

void OptionsManager::Uninitialize() {
  Globals& globals = TheGlobals();
  // Declared outside the locked block so that the manager is deleted after this function's guard
  // is released. GetInstance returns null by then. A call without a matching Initialize returns
  // early and the count never drops below 0.
  std::unique_ptr<OptionsManager> destroyed;
  {
    std::lock_guard<std::recursive_mutex> guard(globals.mutex);
    if (globals.use_count == 0)
      return;
    if (--globals.use_count == 0)
      destroyed.reset(globals.instance.exchange(nullptr));
  }
}

OptionsManager* OptionsManager::GetInstance() {
  return TheGlobals().instance;
}

void OptionsManager::SetOptionsFile(const std::string& path) {
  Globals& globals = TheGlobals();
  std::lock_guard<std::recursive_mutex> guard(globals.mutex);
  // Stored before the rebuild because the constructor fetches the path through GetOptionsFile.
  globals.options_file = path;
  if (globals.use_count == 0)
    return;
  // With a count of 1 this deletes the manager and makes a new one on the new file, so pointers
  // obtained earlier become invalid. With a count of 2 it goes to 1 and back to 2, and the same
  // manager stays with its old file.
  Uninitialize();
  Initialize();
}

std::string OptionsManager::GetOptionsFile() {
  std::lock_guard<std::recursive_mutex> guard(TheGlobals().mutex);
  return TheGlobals().options_file;
}

void OptionsManager::SetLogOptionsApplier(std::function<void()> applier) {
  std::lock_guard<std::recursive_mutex> guard(TheGlobals().mutex);
  TheGlobals().log_options_applier = std::move(applier);
}

// Throws before the file is set if the password key cannot be read or the component is not valid,
// so a manager that exists has both.
OptionsManager::OptionsManager() : accessor_(std::make_unique<KYVXMLAccessor2>()) {
  const std::optional<EncryptionKey> key = PasswordKeySetting::Read();
  if (!key)
    throw ComException(0, "PasswordKeySetting::Read", win::E_FAIL);
  key_ = *key;
  if (!accessor_->IsValid() || !accessor_->IsValid2())
    throw ComException(0, "IKYVXMLAccessor2", win::E_FAIL);
  accessor_->SetFile(GetOptionsFile());
}

// Defined here because unique_ptr needs the complete KYVXMLAccessor2 to delete it, and the header
// only declares that class.
OptionsManager::~OptionsManager() = default;

template <class Read>
auto OptionsManager::ReadOption(const std::string& name, Read read) {
  // Held across lookup, read and add, so two threads missing the same name cannot both add it. The
  // entry is returned by value, as a reference into the cache would outlive the lock.
  AutoExclusiveAccess guard(lock_);
  if (const ValueProperty* cached = cache_.Find(name))
    return *cached;
  const ValueProperty value(name, read(), true, false);
  cache_.Add(value);
  return value;
}

std::string OptionsManager::GetStringOption(const std::string& name) {
  return ReadOption(name, [&] { return accessor_->GetStringOption(name); }).GetText();
}

bool OptionsManager::GetBoolOption(const std::string& name) {
  return ReadOption(name, [&] { return accessor_->GetBoolOption(name); }).GetBoolean();
}

std::int32_t OptionsManager::GetIntOption(const std::string& name) {
  return ReadOption(name, [&] { return accessor_->GetIntOption(name); }).GetInteger();
}

// A refused write returns before the cache is touched and before observers are told. Observers are
// also told when the new value equals the old one.
template <class Write>
bool OptionsManager::WriteOption(const ValueProperty& value,
                                 const OptionInfo& info,
                                 bool cache_only,
                                 Write write) {
  {
    AutoExclusiveAccess guard(lock_);
    if (!cache_only && !write())
      return false;
    // Replace comes first so that a name keeps a single entry; Add serves only names not cached
    // yet.
    if (!cache_.Replace(value))
      cache_.Add(value);
  }
  // Must stay outside lock_. Notify holds the observer list's own lock while an observer may read
  // options and take lock_; notifying under lock_ would take the two in the opposite order and
  // could deadlock.
  observers_.Notify(info.name, info);
  return true;
}

bool OptionsManager::SetStringOption(const std::string& name,
                                     const std::string& value,
                                     bool cache_only) {
  OptionInfo info = ChangeOf(name, OptionInfo::kText);
  info.text = value;
  return WriteOption(ValueProperty(name, value, true, false), info, cache_only,
                     [&] { return accessor_->SetStringOption(name, value); });
}

bool OptionsManager::SetBoolOption(const std::string& name, bool value, bool cache_only) {
  OptionInfo info = ChangeOf(name, OptionInfo::kBoolean);
  info.flag = value;
  return WriteOption(ValueProperty(name, value, true, false), info, cache_only,
                     [&] { return accessor_->SetBoolOption(name, value); });
}

bool OptionsManager::SetIntOption(const std::string& name, std::int32_t value, bool cache_only) {
  OptionInfo info = ChangeOf(name, OptionInfo::kNumber);
  info.number = value;
  return WriteOption(ValueProperty(name, value, true, false), info, cache_only,
                     [&] { return accessor_->SetIntOption(name, value); });
}

std::vector<ValueProperty> OptionsManager::GetCachedOptions() const {
  AutoExclusiveAccess guard(lock_);
  std::vector<ValueProperty> options;
  // cache_ is const in this method, so the iterator walks a non-const copy.
  ValuePropertyManager copy = cache_;
  for (auto it = copy.GetIterator(); it.IsValid(); it.Next())
    options.push_back(it.Current());
  return options;
}

void OptionsManager::Register(const std::string& name, OptionObserver* observer) {
  observers_.Register(name, observer);
}

void OptionsManager::Unregister(const std::string& name, OptionObserver* observer) {
  observers_.Unregister(name, observer);
}

// Values set with cache_only went to the cache alone, so they are not handed to the component for
// saving.
bool OptionsManager::Save() {
  AutoExclusiveAccess guard(lock_);
  return accessor_->Save();
}

std::vector<std::int32_t> OptionsManager::GetNonFatalErrors() {
  std::string text = GetStringOption(option_names::kNonFatalMigrationErrors);
  std::vector<std::int32_t> errors;
  while (!text.empty()) {
    // As atoi reads it: blanks, a sign and digits at the start; anything else reads as 0.
    const auto number = static_cast<std::int32_t>(std::strtol(text.c_str(), nullptr, 10));
    if (number != 0)
      errors.push_back(number);
    const std::size_t comma = text.find(',');
    // Drops the text up to and including the comma; without a comma the text becomes empty and the
    // loop ends.
    text = comma == std::string::npos ? std::string() : text.substr(comma + 1);
  }
  errors.push_back(0);
  std::sort(errors.begin(), errors.end());
  errors.erase(std::unique(errors.begin(), errors.end()), errors.end());
  return errors;
}

void OptionsManager::Serialize(mfc::CArchive& archive) {
  if (archive.IsStoring())
    Store(archive);
  else
    Load(archive);
}

void OptionsManager::Store(mfc::CArchive& archive) {
  std::vector<std::shared_ptr<KYVOption>> options;
  {
    AutoExclusiveAccess guard(lock_);
    // The count written must match the records that follow, so an option whose object cannot
    // be had is left out of both.
    for (KYVOptionIterator it = accessor_->GetIterator(); it.IsValid(); it.Increment()) {
      if (std::shared_ptr<KYVOption> option = it.GetObject())
        options.push_back(std::move(option));
    }
  }
  // The casts fix both numbers at 32 bits, since size_t varies by platform. With the tag and the
  // version byte the header takes 4 + 1 + 4 + 4 = 13 bytes, and ReadBlock must read the same
  // widths in the same order.
  archive << kBlockTag << kBlockVersion << static_cast<win::LONG>(0)
          << static_cast<win::LONG>(options.size());
  for (const std::shared_ptr<KYVOption>& option : options)
    option->Serialize(archive);
  archive.Flush();
}

std::vector<KYVOption> OptionsManager::ReadBlock(mfc::CArchive& archive) {
  win::DWORD tag = 0;
  win::BYTE version = 0;
  archive >> tag >> version;
  if (tag != kBlockTag || version != kBlockVersion)
    throw mfc::CArchiveException(mfc::CArchiveException::badSchema);
  win::LONG reserved = 0;
  win::LONG count = 0;
  archive >> reserved >> count;
  std::vector<KYVOption> options;
  // A count of zero or below reads no records and gives an empty list.
  for (win::LONG i = 0; i < count; ++i) {
    KYVOption option;
    option.Serialize(archive);
    options.push_back(option);
  }
  return options;
}

// The type of the record's value picks the setter; other types are refused. lock_ is released
// before the setter runs, so observers are called without it.
bool OptionsManager::TakeOption(KYVOption& option) {
  const std::string name = option.GetName();
  {
    AutoExclusiveAccess guard(lock_);
    if (!accessor_->FindOption(name).IsValid())
      return false;
  }
  win::ScopedVariant value;
  option.GetValue(value.Get());
  switch (value->vt) {
    case win::VT_I4:
      return SetIntOption(name, value->lVal, true);
    case win::VT_BSTR:
      // Text that cannot be converted is taken as an empty string.
      return SetStringOption(name, win::BstrToAnsi(value->bstrVal).value_or(std::string()), true);
    case win::VT_BOOL:
      return SetBoolOption(name, value->boolVal != win::VARIANT_FALSE, true);
    default:
      return false;
  }
}

void OptionsManager::Load(mfc::CArchive& archive) {
  // Read whole first: a block cut short changes no option.
  for (KYVOption& option : ReadBlock(archive))
    TakeOption(option);
  ApplyLogOptions();
}

std::vector<std::string> OptionsManager::LoadFromTemplate(mfc::CArchive& archive) {
  std::vector<std::string> ignored;
  for (KYVOption& option : ReadBlock(archive)) {
    const std::string name = option.GetName();
    // Tested before TakeOption, so a location is reported even if the options file does not know
    // it. Other unknown options are skipped without being reported.
    if (IsTemplateLocationOption(name))
      ignored.push_back(name);
    else
      TakeOption(option);
  }
  ApplyLogOptions();
  return ignored;
}

// A new option that names a location must be added to this table as well, or templates will be
// able to set it.
bool OptionsManager::IsTemplateLocationOption(const std::string& name) {
  using namespace option_names;
  // Where scripts, programs, logs and the exclusion and critical-file lists come from: a template
  // is a file anyone can hand over, and these would make the engine run or trust what it names.
  static const char* const kLocations[] = {
      kScriptsDirectory,
      kCommandLine,
      kCabFilePath,
      kDebugLogPath,
      kEventLogPath,
      kNetworkLogPath,
      kUndoLogPath,
      kKYVMemoryMapLogPath,
      kExclusionListPath,
      kRegistryExclusionListPath,
      kNonRegisterExclusionList,
      kCriticalFileList,
      kSearchPathsForTemplateFiles,
      kSearchPathsForKYVFiles,
      kSelfExtractingXMLFileToApplyWith,
      kSelfExtractingUndoMainParameters,
      kSelfExtractingUndoIniPath,
      kSelfExtractingTemplateToApplyWith,
      kSelfExtractingMainParameters,
      kSelfExtractingKYVLibraryInstallerPath,
      kSelfExtractingIniPath,
  };
  for (const char* location : kLocations) {
    if (StringUtility::CompareNoCase(name, location) == 0)
      return true;
  }
  return false;
}

std::string OptionsManager::GetVersionKey(const std::string& version, RegistryRoot root) {
  // Only the leading whole number counts: "2.5" gives 2, below the current 4, and selects the
  // older product name. Text without a leading number gives 0 and does the same.
  const long major = std::strtol(version.c_str(), nullptr, 10);
  const long current = std::strtol(kCurrentVersion, nullptr, 10);
  std::string key = root == RegistryRoot::kCurrentUser ? "HKCU\\SOFTWARE\\" : "HKLM\\SOFTWARE\\";
  key += "Talvora Systems\\";
  key += major < current ? "Varnell Tan" : "KYV Engine";
  key += "\\";
  key += version;
  return key;
}

std::string OptionsManager::GetSettingsKey(const std::string& version, RegistryRoot root) {
  return GetVersionKey(version, root) + "\\Settings";
}

std::string OptionsManager::GetUtilityKey(const std::string& version) {
  return GetKeyPath(0, version);
}

std::string OptionsManager::GetKeyPath(int index, const std::string& version) {
  struct NamedKey {
    const char* name;
    RegistryRoot root;
  };
  static constexpr NamedKey kNamedKeys[] = {{"Utility", RegistryRoot::kCurrentUser}};
  // Any index outside the table yields an empty string, so callers must check for that before
  // opening a key.
  if (index < 0 || index >= static_cast<int>(std::size(kNamedKeys)))
    return std::string();
  return GetVersionKey(version, kNamedKeys[index].root) + "\\" + kNamedKeys[index].name;
}

void OptionsManager::SetConnectionPassword(const EncryptedString& password) {
  AutoExclusiveAccess guard(lock_);
  connection_password_ = password;
}

EncryptedString OptionsManager::GetConnectionPassword() const {
  AutoExclusiveAccess guard(lock_);
  return connection_password_;
}
