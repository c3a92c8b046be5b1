// The names of the engine's request protocol: methods and the elements their requests and
// responses carry.
#ifndef ENGINE_DISPATCH_REQUEST_NAMES_H_
#define ENGINE_DISPATCH_REQUEST_NAMES_H_

namespace request_names {

// These are char arrays, so == between two of them compares addresses, not text; compare through
// std::string or by content. As inline constants they have one definition in the whole program,
// however many sources include the header.
inline constexpr char kMethod[] = "Method";
// The fault element names are all lower case, as in SOAP 1.1, while the names below start with a
// capital. A lookup that minds case needs both styles kept as they are.
inline constexpr char kFaultString[] = "faultstring";
inline constexpr char kFaultActor[] = "faultactor";
inline constexpr char kFaultCode[] = "faultcode";

// The handler registry compares method names with case, so CreateKYVFile and createKYVFile would
// be two different keys. Changing the text of a name changes what a client has to send.
inline constexpr char kCreateKYVFile[] = "CreateKYVFile";
inline constexpr char kPath[] = "Path";
inline constexpr char kMediaType[] = "MediaType";
// The unit is part of this element's name, while KYVFileSize below names none.
inline constexpr char kSpanningSizeKB[] = "SpanningSizeKB";
inline constexpr char kPassword[] = "Password";
inline constexpr char kVerify[] = "Verify";
inline constexpr char kModify[] = "Modify";
inline constexpr char kKYVFileTitle[] = "KYVFileTitle";
inline constexpr char kKYVFileDesc[] = "KYVFileDesc";

inline constexpr char kGetManifest[] = "GetManifest";
// Distinct from the shorter Path above: an element written under one name is not found under the
// other.
inline constexpr char kKYVFilePath[] = "KYVFilePath";
inline constexpr char kKYVFileCompName[] = "KYVFileCompName";
inline constexpr char kKYVFileDomain[] = "KYVFileDomain";
inline constexpr char kKYVFileUsername[] = "KYVFileUsername";
inline constexpr char kKYVFileCreationTime[] = "KYVFileCreationTime";
inline constexpr char kKYVFileNumDirectories[] = "KYVFileNumDirectories";
inline constexpr char kKYVFileNumFiles[] = "KYVFileNumFiles";
inline constexpr char kKYVFileNumRegVal[] = "KYVFileNumRegVal";
inline constexpr char kKYVFileSize[] = "KYVFileSize";

inline constexpr char kLoadKYVFile[] = "LoadKYVFile";
inline constexpr char kLoadTemplate[] = "LoadTemplate";
inline constexpr char kSaveTemplate[] = "SaveTemplate";

inline constexpr char kCreateClient[] = "CreateClient";
inline constexpr char kIpAddress[] = "IpAddress";
// The lower-case ms belongs to the name; TimeOutMs would be a different element.
inline constexpr char kTimeOutms[] = "TimeOutms";
inline constexpr char kMachineName[] = "MachineName";

inline constexpr char kCreateServer[] = "CreateServer";
inline constexpr char kWait[] = "Wait";
inline constexpr char kStartMigrating[] = "StartMigrating";
inline constexpr char kGetMultiUser[] = "GetMultiUser";
inline constexpr char kSetMultiUser[] = "SetMultiUser";
// A name of its own beside GetMultiUser, so a handler registered under one does not answer to the
// other.
inline constexpr char kIsMultiUser[] = "IsMultiUser";
inline constexpr char kGetMultiUserPassword[] = "GetMultiUserPassword";
inline constexpr char kSetMultiUserPassword[] = "SetMultiUserPassword";
inline constexpr char kCheckStorageSecurity[] = "CheckStorageSecurity";
inline constexpr char kCancel[] = "Cancel";

inline constexpr char kIsConnectionAlive[] = "IsConnectionAlive";
inline constexpr char kAlive[] = "Alive";
// IP is in capitals here but not in IpAddress above, so neither spelling can be derived from the
// other.
inline constexpr char kMachineIP[] = "MachineIP";

inline constexpr char kGetExpandEnvironmentPath[] = "GetExpandEnvironmentPath";
inline constexpr char kInvalidPath[] = "InvalidPath";
inline constexpr char kGetInstallPath[] = "GetInstallPath";
inline constexpr char kSetInstallPath[] = "SetInstallPath";
inline constexpr char kSetOption[] = "SetOption";
inline constexpr char kGetOption[] = "GetOption";
inline constexpr char kValidate[] = "Validate";
// Name, Type and Value carry no method in their text, so changing one affects each request that
// uses the constant.
inline constexpr char kName[] = "Name";
inline constexpr char kType[] = "Type";
inline constexpr char kValue[] = "Value";
inline constexpr char kUndo[] = "Undo";
inline constexpr char kSetOptionsFile[] = "SetOptionsFile";
inline constexpr char kGetApplicationDocuments[] = "GetApplicationDocuments";
inline constexpr char kGetDocumentTypes[] = "GetDocumentTypes";

inline constexpr char kGetSystemSettings[] = "GetSystemSettings";
inline constexpr char kGetApplicationSettings[] = "GetApplicationSettings";
inline constexpr char kGetFavrikSettings[] = "GetFavrikSettings";
inline constexpr char kSetSystemSettings[] = "SetSystemSettings";
inline constexpr char kSetApplicationSettings[] = "SetApplicationSettings";
inline constexpr char kSetFavrikSettings[] = "SetFavrikSettings";
// Response names are written out, not built from the method: GetSystemSettings plus Response gives
// this text. Renaming a method here therefore means changing its response name as well. The Set
// methods of this group have no such constant.
inline constexpr char kGetSystemSettingsResponse[] = "GetSystemSettingsResponse";
inline constexpr char kGetApplicationSettingsResponse[] = "GetApplicationSettingsResponse";
inline constexpr char kGetFavrikSettingsResponse[] = "GetFavrikSettingsResponse";

inline constexpr char kGetFileTree[] = "GetFileTree";
inline constexpr char kGetFolderTree[] = "GetFolderTree";
inline constexpr char kSetFileTree[] = "SetFileTree";
// In this group GetFolderTree, GetUndoTree and the Set methods have no response constant of their
// own.
inline constexpr char kGetFileTreeResponse[] = "GetFileTreeResponse";
inline constexpr char kGetUserTree[] = "GetUserTree";
inline constexpr char kSetUserTree[] = "SetUserTree";
inline constexpr char kGetUserTreeResponse[] = "GetUserTreeResponse";
inline constexpr char kGetUndoTree[] = "GetUndoTree";

inline constexpr char kGetFilters[] = "GetFilters";
inline constexpr char kSetFilters[] = "SetFilters";
// Begins with the whole text of GetFilters, so a match by prefix would confuse the two; compare
// whole names.
inline constexpr char kGetFiltersResponse[] = "GetFiltersResponse";
inline constexpr char kStartFilterSearch[] = "StartFilterSearch";
inline constexpr char kGetFilterResults[] = "GetFilterResults";
inline constexpr char kFinished[] = "Finished";

inline constexpr char kGetApplicationDestinations[] = "GetApplicationDestinations";
inline constexpr char kSetApplicationDestinations[] = "SetApplicationDestinations";
// Differs from GetDriveDestinations only at the end, so take care which of the two constants is
// passed.
inline constexpr char kGetDriveDestinationChoices[] = "GetDriveDestinationChoices";
inline constexpr char kGetDriveDestinations[] = "GetDriveDestinations";
inline constexpr char kSetDriveDestinations[] = "SetDriveDestinations";
inline constexpr char kGetFileDestinations[] = "GetFileDestinations";
inline constexpr char kSetFileDestinations[] = "SetFileDestinations";

inline constexpr char kGetCurrentLogPaths[] = "GetCurrentLogPaths";
// Each log has its own path element, so a further log needs a further constant.
inline constexpr char kEventLogPath[] = "EventLogPath";
inline constexpr char kUndoLogPath[] = "UndoLogPath";
inline constexpr char kNetworkLogPath[] = "NetworkLogPath";
inline constexpr char kDebugLogPath[] = "DebugLogPath";
inline constexpr char kSetCurrentLogPaths[] = "SetCurrentLogPaths";

inline constexpr char kCompareScripts[] = "CompareScripts";
// Singular, while the method above has the plural Scripts.
inline constexpr char kScriptDifference[] = "ScriptDifference";

}  // namespace request_names

#endif  // ENGINE_DISPATCH_REQUEST_NAMES_H_
