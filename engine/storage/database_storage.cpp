/*
 * Runs a storage through a database-access server and leaves the common work to QuorFileStorage.
 * The constructor takes over or logs in a client and reads its capabilities, which later decide
 * the form of login, whether file data stays on the machine and which media kind is written. When
 * reading, CreateCatalogs opens the file, reads both catalogs and closes it again. Copying a file
 * and reading a value act on current_, so SeekRecord must come first.
 */
#include "engine/storage/database_storage.h"

#include <vector>

#include "engine/accounts/account_profile_mapping.h"
#include "engine/accounts/storage_path_map.h"
#include "engine/kyvfile/database_storage_parameters.h"
#include "engine/storage/database_file_list.h"
#include "engine/storage/database_registry_route.h"
#include "engine/storage/database_value_list.h"
#include "engine/storage/file_catalog.h"
#include "engine/storage/kyv_record.h"
#include "engine/storage/storage_factory.h"
#include "engine/storage/value_catalog.h"
#include "engine/storage/value_path.h"
#include "engine/storage/value_record.h"
#include "platform/mfc/exception.h"
#include "platform/win/error.h"
#include "platform/win/registry.h"
#include "shared/paths/ini_path.h"
#include "shared/paths/registry_path.h"
#include "shared/paths/registry_value.h"

namespace {

// The root folder's flags: present flags of a root, and file versions recorded (capability 6).
constexpr std::uint32_t kRootFlags = 0x0D000000;
constexpr std::uint32_t kRootVersionFlags = 0x0D040000;
constexpr win::DWORD kValueBufferSize = 2048;
constexpr win::DWORD kIniBufferSize = 2048;
constexpr win::REGSAM kQueryValueAccess = 1;
// The hive is already loaded.
constexpr win::DWORD kSharingViolation = 32;
// Capabilities are read in this order.
constexpr int kCapabilityOrder[] = {0, 1, 2, 3, 4, 6, 5, 7};

}  // namespace

DataBaseStorage::DataBaseStorage(const DatabaseStorageParameters& parameters)
    : parameters_(std::make_unique<DatabaseStorageParameters>(parameters)) {
  bool logged_in = false;
  // A caller's client that has an interface is copied and taken as already logged in, so LogIn is
  // skipped for it.
  if (DatabaseAccessClient* given = parameters.GetClient(); given && given->HasInterface()) {
    client_ = *given;
    logged_in = true;
  }
  if (!client_.HasInterface()) {
    SetError(DatabaseAccessClient::kMissingServer);
    SetReady(false);
    return;
  }
  // From here the saved parameters point at this object's client instead of the caller's.
  parameters_->SetClient(&client_);
  // Must come before LogIn, which chooses its path by these flags.
  for (int index : kCapabilityOrder)
    capabilities_[index] = client_.GetCapability(index) != 0;
  if (!logged_in && !LogIn()) {
    SetError(client_.GetLastError().GetError());
    SetReady(false);
    return;
  }
  SetReady(true);
  Initialize(*parameters_);
}

DataBaseStorage::~DataBaseStorage() {
  // In a destructor this runs this class's own Close, so the commit is sent while client_ still
  // exists.
  if (IsOpen())
    Close();
}

void DataBaseStorage::Register() {
  StorageFactory::GetInstance().Register("DataBaseStorage", &DataBaseStorage::AcceptsParameters,
                                         &DataBaseStorage::CreateFromParameters, false);
}

bool DataBaseStorage::AcceptsParameters(const StorageParameters& parameters) {
  return dynamic_cast<const DatabaseStorageParameters*>(&parameters) != nullptr;
}

std::unique_ptr<Storage> DataBaseStorage::CreateFromParameters(
    const StorageParameters& parameters) {
  // The cast is unchecked: the parameters must be ones for which AcceptsParameters answers true.
  return std::make_unique<DataBaseStorage>(
      static_cast<const DatabaseStorageParameters&>(parameters));
}

bool DataBaseStorage::LogIn() {
  const DatabaseStorageParameters& saved = *parameters_;
  // Writing without data kept on the machine needs no login when the server can list and
  // store on its own.
  if (!saved.IsOpenForReading() && !capabilities_[1] && capabilities_[4] && capabilities_[5] &&
      capabilities_[2] && capabilities_[3])
    return true;
  // Capability 0 selects the login that also takes a user and password. As an example of the test
  // above, writing with capabilities 2 to 5 set and 1 clear has already returned; if 3 is clear as
  // well, a login is made here.
  if (capabilities_[0])
    return client_.Login(saved.GetUser(), saved.GetUserPassword(), saved.GetOem(), saved.GetPath());
  return client_.Login(saved.GetOem(), saved.GetPath());
}

bool DataBaseStorage::Fail() {
  // Reads the client's last error, so it must follow the failed call directly. The fixed false
  // lets a caller return this result.
  SetError(client_.GetLastError().GetError());
  return false;
}

bool DataBaseStorage::IsReady() {
  return QuorFileStorage::IsReady() && client_.HasInterface();
}

bool DataBaseStorage::Close() {
  client_.Commit();
  return QuorFileStorage::Close();
}

bool DataBaseStorage::Flush() {
  client_.Commit();
  return QuorFileStorage::Flush();
}

KYVChangeIteratorPtr DataBaseStorage::AddIndex(int kind, const Path& container, const KYV& entry) {
  // Only file entries, and only with capability 1, take the live-data path below.
  if (kind != KYVCatalog::kFileCatalog || !capabilities_[1])
    return QuorFileStorage::AddIndex(kind, container, entry);
  if ((entry.GetFlags() & KYV::kExcluded) == 0)
    RefreshSizeLimit();
  KYVChangeIteratorPtr change = AddCatalogEntry(kind, container, entry);
  // This mark makes SeekRecord skip positioning for the entry, whose data is not in the storage
  // file.
  if (change && change->IsValid())
    change->Get().SetDataLocation(KYV::kLiveData);
  return change;
}

bool DataBaseStorage::SeekRecord(const KYVConstIteratorPtr& entry) {
  // Set before the early return, because CopyRecordFile and ReadRecordValue need it for live
  // entries too.
  current_ = entry;
  if (entry && entry->IsValid() && entry->Get().GetDataLocation() == KYV::kLiveData)
    return true;
  return QuorFileStorage::SeekRecord(entry);
}

bool DataBaseStorage::SwitchProfileContext(const AccountProfileMapping* profile) {
  // The hive loaded by the previous switch is unloaded before another is loaded; a null profile
  // does only this part.
  if (!profile_key_.empty()) {
    RegistryPath mounted(profile_key_);
    client_.RegUnLoadKey(mounted.GetRootKey(), mounted.GetRemainder());
    profile_key_.clear();
  }
  if (!profile)
    return true;
  RegistryPath hive(profile->GetSourceProfileKey());
  if (client_.RegLoadKey(hive.GetRootKey(), hive.GetRemainder(), profile->GetSourceHiveFile())) {
    profile_key_ = profile->GetSourceProfileKey();
    return true;
  }
  const win::DWORD error = client_.GetLastError().GetError();
  // The hive is already loaded, so the switch succeeds. profile_key_ stays empty, which keeps the
  // next switch from unloading a hive this object did not load.
  if (error == kSharingViolation)
    return true;
  SetError(error);
  return false;
}

FilePath DataBaseStorage::ResolvePath(const FilePath& path) {
  return FilePath(client_.ResolvePath(path.GetString()));
}

bool DataBaseStorage::CopyRecordFile(const FilePath& destination, bool fail_if_exists) {
  if (!current_ || !current_->IsValid())
    return false;
  // An entry without kValue is created as a folder, and nothing is copied from the server.
  if (!current_->Get().HasFlags(KYV::kValue)) {
    if (destination.CreateDirectory())
      return true;
    SetError(win::GetLastError());
    return false;
  }
  const FilePath parent = destination.GetParent();
  // Folder errors come from the local system, while a failed copy takes its code from the server
  // through Fail.
  if (!parent.IsEmpty() && !parent.CreateDirectory()) {
    SetError(win::GetLastError());
    return false;
  }
  if (!client_.CopyFile(current_->GetPath().GetString(), destination.GetString(), fail_if_exists))
    return Fail();
  return true;
}

bool DataBaseStorage::ReadRecordValue(RegistryValue& value) {
  if (!current_ || !current_->IsValid())
    return false;
  switch (ValuePath(current_->GetParentPath()).GetKind()) {
    case ValuePath::kRegistry:
      return ReadRegistryValue(value);
    case ValuePath::kIni:
      return ReadIniValue(value);
    default:
      return false;
  }
}

bool DataBaseStorage::ReadRegistryValue(RegistryValue& value) {
  const RegistryPath key_path(current_->GetParentPath());
  const std::string name = current_->Get().GetName();
  DatabaseRegistryRoute route(&client_);
  win::HKEY key = nullptr;
  if (route.OpenKey(key_path.GetRootKey(), key_path.GetRemainder(), kQueryValueAccess, &key) !=
      win::ERROR_SUCCESS)
    return false;
  // The size is only a start: a value of 5000 bytes is read on the third try, with 8192. The
  // result is saved so that the key is closed after a failed read too.
  const win::LONG result = route.ReadValue(key, name, kValueBufferSize, &value);
  route.CloseKey(key);
  return result == win::ERROR_SUCCESS;
}

bool DataBaseStorage::ReadIniValue(RegistryValue& value) {
  std::string file, section, key;
  IniPath(Path(current_->GetParentPath().GetString(), current_->Get().GetName()))
      .Split(&file, &section, &key, true);
  std::vector<char> text(kIniBufferSize);
  win::DWORD count = 0;
  while (true) {
    count = client_.GetProfileString(section, key, "", text.data(),
                                     static_cast<win::DWORD>(text.size()), file);
    // A count close to the buffer size means the text may have been cut. With 2048 characters, a
    // count of 2045 is accepted, while 2046 or 2047 doubles the buffer to 4096 and reads again. A
    // text that just fitted is simply read twice.
    if (count < text.size() - 2)
      break;
    text.resize(text.size() * 2);
  }
  value.SetName(key);
  value.SetString(std::string(text.data(), count));
  return true;
}

bool DataBaseStorage::StoreFileInPlace(const FilePath& path) {
  return client_.StoreInPlace(path.GetString()) || Fail();
}

bool DataBaseStorage::GetParameters(StorageParameters* parameters) {
  if (auto* database = dynamic_cast<DatabaseStorageParameters*>(parameters))
    *database = *parameters_;
  return QuorFileStorage::GetParameters(parameters);
}

bool DataBaseStorage::SetParameters(const StorageParameters* parameters) {
  const auto* database = dynamic_cast<const DatabaseStorageParameters*>(parameters);
  // The client is replaced before the login below, which goes through client_.
  if (database && database->GetClient() && database->GetClient()->HasInterface())
    client_ = *database->GetClient();
  const auto* local = dynamic_cast<const LocalStorageParameters*>(parameters);
  if (local && FilePath(local->GetPath()).Compare(FilePath(parameters_->GetPath())) != 0) {
    // Assigning through the base type changes just the LocalStorageParameters part, so what
    // DatabaseStorageParameters adds survives. The path is new; mode, log, media kind, password,
    // title and description are carried over.
    static_cast<LocalStorageParameters&>(*parameters_) = LocalStorageParameters(
        local->GetPath(), parameters_->IsOpenForReading() ? LocalStorageParameters::kReadMode : 0,
        parameters_->GetLog(), parameters_->GetMediaKind(), parameters_->GetPassword(),
        parameters_->GetTitle(), parameters_->GetDescription());
    // Login is given the path, so a changed path needs a new one; an equal path skips this.
    if (!LogIn())
      return Fail();
  }
  return QuorFileStorage::SetParameters(parameters);
}

void DataBaseStorage::PropagatePathMap() {
  KYVRecord* file_record = GetFileRecord();
  ValueRecord* value_record = GetValueRecord();
  if (!IsOpenForReading()) {
    if (file_record)
      file_record->SetStorePathMap(GetPathMap());
    if (value_record)
      value_record->SetStorePathMap(GetPathMap());
    return;
  }
  // The chained map is built on the storage's own path map, the unchained one on none. Value
  // records take the first for applying and the second for reading; file records take only the
  // first.
  const PathMapPtr chained(new StoragePathMap(*this, GetPathMap()));
  const PathMapPtr unchained(new StoragePathMap(*this, PathMapPtr()));
  if (file_record)
    file_record->SetApplyPathMap(chained);
  if (value_record) {
    value_record->SetApplyPathMap(chained);
    value_record->SetReadPathMap(unchained);
  }
}

std::uint32_t DataBaseStorage::GetRootFileFlags() const {
  // DataBaseFileList tests the same capability before it reads versions. The two flag values
  // differ by the bit 0x00040000.
  return capabilities_[6] ? kRootVersionFlags : kRootFlags;
}

void DataBaseStorage::MakeFileObject() {
  // The kind is changed before the base class makes the object, so segmented output becomes plain
  // when the server has capabilities 2 and 3. Reading keeps the kind it was given.
  if (GetMediaKind() == LocalStorageParameters::kSegmented && !IsOpenForReading() &&
      capabilities_[2] && capabilities_[3])
    SetMediaKind(LocalStorageParameters::kPlain);
  QuorFileStorage::MakeFileObject();
}

bool DataBaseStorage::CreateCatalogs() {
  if (!IsOpenForReading())
    return QuorFileStorage::CreateCatalogs();
  bool read = false;
  // An exception while reading leaves `read` false, because the assignment never happens, so it
  // ends like other failures below. The two specific types are caught ahead of their base
  // CException, which would otherwise take them.
  try {
    if (OpenFile()) {
      std::unique_ptr<FileList> files;
      if (CanEnumerateFiles())
        files = std::make_unique<DataBaseFileList>(&client_, this);
      std::unique_ptr<ValueList> values;
      if (CanEnumerateRegistry())
        values = std::make_unique<DataBaseValueList>(&client_, this);
      // The storage's status stops the listings and takes their fatal error.
      if (files)
        files->SetStatus(GetStatus());
      if (values)
        values->SetStatus(GetStatus());
      SetFileCatalog(FileCatalogPtr(new FileCatalog(std::move(files), false)));
      SetValueCatalog(ValueCatalogPtr(new ValueCatalog(std::move(values), false)));
      read = CheckPassword() && ReadCatalogs();
      // The password error is a fallback for a failure that recorded no error of its own; an
      // earlier one is kept.
      if (!read && !GetStatus()->HasError())
        SetError(win::ERROR_INVALID_PASSWORD);
    }
  } catch (const mfc::CArchiveException& e) {
    LogText("bad catalogs = " + std::to_string(e.m_cause));
  } catch (const mfc::CFileException& e) {
    LogText("file exception = " + std::to_string(e.m_cause));
  } catch (const mfc::CException&) {
    LogText("unknown exception");
  }
  // Reached after success, failure and the caught exceptions alike, and before the catalogs are
  // opened.
  Close();
  if (!read)
    SetReady(false);
  if (QuorFileStorage::IsReady()) {
    // Both catalogs must open; if the file catalog fails, the value catalog is not tried.
    if (GetFileCatalog()->Open() && GetValueCatalog()->Open())
      DumpCatalogs();
    else
      SetReady(false);
  }
  if (!QuorFileStorage::IsReady()) {
    // A storage that is not ready keeps neither catalog, so a partly read one cannot be used.
    SetFileCatalog(FileCatalogPtr());
    SetValueCatalog(ValueCatalogPtr());
  }
  return QuorFileStorage::IsReady();
}
