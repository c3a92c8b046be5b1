// The names under which the engine reads and writes its options. The options file supplies every
// value and default; the engine holds no default of its own.
#ifndef ENGINE_REQUEST_OPTION_NAMES_H_
#define ENGINE_REQUEST_OPTION_NAMES_H_

namespace option_names {

// Spells out, as compile-time constants, the strings by which options are looked up. The text is
// the key itself: OptionsManager passes it to its cache and to the options component, so changing
// one letter, blank or punctuation mark asks for a different option. The constants carry neither
// value nor type; the caller settles the type by choosing GetStringOption, GetBoolOption or
// GetIntOption. IsTemplateLocationOption also lists some of them as options that a template may
// not set. Being inline, each array is a single object however many sources include it.
inline constexpr char kVirtualMemoryDriveSize[] = "Virtual Memory Drive Size";
inline constexpr char kVerifyKYVFiles[] = "Verify KYV Files";
// The question mark belongs to the key. The names are not uniform in this: the next one has none,
// so copy the text and never infer it from the constant.
inline constexpr char kUseOrphanAccountProfiles[] = "Use orphan account profiles?";
inline constexpr char kUseMicrosoftStyleProfiles[] = "Use Microsoft-Style Profiles";
inline constexpr char kUseLocalNetworking[] = "Use Local Networking";
inline constexpr char kUseDateForScriptCompare[] = "Use date for script compare?";
// Listed in IsTemplateLocationOption, so LoadFromTemplate leaves the path alone and returns its
// name. The "enabled" switch that follows is not listed and is taken from a template.
inline constexpr char kUndoLogPath[] = "Undo log path";
inline constexpr char kUndoLogEnabled[] = "Undo log enabled?";
// The unit is only part of the text. OptionsManager returns the stored number unconverted, so
// scaling is up to the caller.
inline constexpr char kUndoFileFillerTestMb[] = "Undo file filler test (Mb)";
inline constexpr char kUDPPort[] = "UDP Port";
// This spelling is the key; a corrected one would look up another option.
inline constexpr char kUncompressableList[] = "Uncompressable List";
inline constexpr char kSearchPathsForTemplateFiles[] = "Search Paths for Template Files";
inline constexpr char kTCPPort[] = "TCP Port";
inline constexpr char kHandshakeTimeout[] = "Handshake timeout (ms)";
inline constexpr char kPeerReplyTimeout[] = "Peer reply timeout (ms)";
inline constexpr char kSpanningSizeKb[] = "Spanning Size (Kb)";
inline constexpr char kSpanningOption[] = "Spanning Option";
inline constexpr char kSkipBadStartupShortcuts[] = "Skip bad startup shortcuts?";
inline constexpr char kSkipBadStartMenuShortcuts[] = "Skip bad start menu shortcuts?";
inline constexpr char kSkipBadQuickLaunchShortcuts[] = "Skip bad quick launch shortcuts?";
inline constexpr char kSkipBadDesktopShortcuts[] = "Skip bad desktop shortcuts?";
inline constexpr char kSkipAllBadShortcuts[] = "Skip all bad shortcuts?";
inline constexpr char kShowNetworkDrives[] = "Show network drives?";
inline constexpr char kShowApplicationsForMigration[] = "Show Applications for Migration?";
// Of the self-extracting options, those giving a file, path or parameters are held back from
// templates by IsTemplateLocationOption. The ones that create, include or clean up something are
// not in that list.
inline constexpr char kSelfExtractingXMLFileToApplyWith[] =
    "Self Extracting XML File To Apply With";
inline constexpr char kSelfExtractingUndoMainParameters[] = "Self Extracting Undo Main Parameters";
inline constexpr char kSelfExtractingUndoIniPath[] = "Self Extracting Undo Ini Path";
inline constexpr char kCreateSelfExtractingUndoFiles[] = "Create Self Extracting Undo Files";
inline constexpr char kSelfExtractingTemplateToApplyWith[] =
    "Self Extracting Template To Apply With";
inline constexpr char kSelfExtractingMainParameters[] = "Self Extracting Main Parameters";
inline constexpr char kSelfExtractingKYVLibraryInstallerPath[] =
    "Self Extracting KYV Library Installer Path";
inline constexpr char kSelfExtractingIniPath[] = "Self Extracting Ini Path";
inline constexpr char kSelfExtractingIncludeKYVLibraryInstaller[] =
    "Self Extracting Include KYV Library Installer";
inline constexpr char kSelfExtractingAutomaticCleanup[] = "Self Extracting Automatic Cleanup?";
// Held back from templates, as it decides where scripts come from.
inline constexpr char kScriptsDirectory[] = "Scripts Directory";
inline constexpr char kResetSystemsSpecialFolderLocation[] =
    "Reset Systems Special Folder Location";
inline constexpr char kRegistryExclusionListPath[] = "Registry Exclusion list path";
inline constexpr char kPrintFont[] = "Print Font";
inline constexpr char kPreserveDirectoryStructure[] = "Preserve Directory Structure";
inline constexpr char kOrphanAccountProfileInterpretation[] =
    "Orphan account profile interpretation";
// Holds error numbers separated by commas. GetNonFatalErrors reads it as text and returns them
// sorted, without duplicates and with 0 added: "5,abc,3,5" gives 0, 3, 5.
inline constexpr char kNonFatalMigrationErrors[] = "Non-Fatal Migration Errors";
// Counts as a location in IsTemplateLocationOption although its text does not mention a path.
inline constexpr char kNonRegisterExclusionList[] = "Non Register exclusion list";
inline constexpr char kDontWarnOfVirtualMemory[] = "Don't warn of virtual memory";
// The full stop at the end is part of the key, here and in the event overwrite name, but not in
// the virtual memory name above.
inline constexpr char kDontWarnOfUndoOverwrite[] = "Don't warn of undo overwrite.";
inline constexpr char kDontWarnOfEventOverwrite[] = "Don't warn of event overwrite.";
inline constexpr char kCreateUniqueUndoLogs[] = "Create unique undo logs?";
inline constexpr char kCreateNewEventLogs[] = "Create New Event logs";
// Written as one word, unlike the names around it; a blank added here would miss the option.
inline constexpr char kNetworkVersion[] = "NetworkVersion";
inline constexpr char kTraceNetworkLog[] = "Trace network log?";
inline constexpr char kNetworkLogPath[] = "Network log path";
inline constexpr char kNetworkLogLevel[] = "Network log level";
inline constexpr char kNetworkLogEnabled[] = "Network log enabled?";
inline constexpr char kAllowMultipleUndo[] = "Allow Multiple Undo";
inline constexpr char kMaxAllowedValueSizeKb[] = "Max allowed value size (Kb)";
inline constexpr char kMaxNTFSFileSizeMb[] = "Max NTFS file size (Mb)";
inline constexpr char kMaxFATFileSizeMb[] = "Max FAT file size (Mb)";
inline constexpr char kMaxFAT32FileSizeMb[] = "Max FAT32 file size (Mb)";
inline constexpr char kMapNetworkDrives[] = "Map network drives?";
inline constexpr char kLastUndoLog[] = "Last undo Log";
inline constexpr char kLastTemplate[] = "Last Template";
inline constexpr char kLastIpAddress[] = "Last Ip Address";
inline constexpr char kLastEventLog[] = "Last event log";
inline constexpr char kLastKYVFile[] = "Last KYV File";
inline constexpr char kIncludedSpecialFoldersSubFolders[] = "Included Special Folders Sub Folders";
inline constexpr char kIgnoreSystemFiles[] = "Ignore system files?";
inline constexpr char kIgnoreHiddenFiles[] = "Ignore hidden files?";
inline constexpr char kIgnoreDocumentExtensions[] = "Ignore document extensions?";
inline constexpr char kEnableIPAddressLookup[] = "Enable IP Address Lookup";
inline constexpr char kFreeDiskSafetyMarginKb[] = "Free disk safety margin (Kb)";
inline constexpr char kFileOverwriteLevel[] = "File overwrite level";
// The text states no unit, unlike the names ending in (Kb) or (Mb).
inline constexpr char kFileIOBufferSize[] = "File IO buffer size";
inline constexpr char kExclusionListPath[] = "Exclusion list path";
inline constexpr char kEventLogPath[] = "Event log path";
inline constexpr char kEventLogLevel[] = "Event log level";
inline constexpr char kDontWarnIfCriticalFileSelected[] = "Don't warn if Critical File selected?";
inline constexpr char kDontWarnCompressionDisabled[] = "Don't warn compression disabled?";
inline constexpr char kDontPromptCabFiles[] = "Don't Prompt Cab Files";
inline constexpr char kDisplayRuntimeErrorMessage[] = "Display Runtime Error Message";
inline constexpr char kDisableWelcomePages[] = "Disable welcome pages?";
inline constexpr char kDisableInfoPages[] = "Disable info pages?";
inline constexpr char kDefaultTemplateFileName[] = "Default Template File Name";
inline constexpr char kDefaultKYVFileName[] = "Default KYV File Name";
inline constexpr char kTraceDebugLog[] = "Trace debug log?";
// LoadFromTemplate keeps the present path while taking the level and the enabled switch from the
// template, so a template cannot redirect the log.
inline constexpr char kDebugLogPath[] = "Debug log path";
inline constexpr char kDebugLogLevel[] = "Debug log level";
inline constexpr char kDebugLogEnabled[] = "Debug log enabled?";
inline constexpr char kKYVMemoryMapLogPath[] = "KYV Memory Map log path";
inline constexpr char kSearchPathsForKYVFiles[] = "Search Paths for KYV Files";
inline constexpr char kCriticalFileList[] = "Critical File List";
inline constexpr char kCreateSelfExtractingKYVFile[] = "Create Self Extracting KYV File?";
inline constexpr char kCompressionUsage[] = "Compression usage";
// Held back from templates in whatever case the template writes it, because that check ignores
// case; cache lookups do respect case.
inline constexpr char kCommandLine[] = "Command Line";
inline constexpr char kAllowModifyLogOptions[] = "Allow Modify Log Options";
inline constexpr char kCabFilePath[] = "Cab File Path";
inline constexpr char kBroadcastAttemptDelay[] = "Broadcast attempt delay";
inline constexpr char kEnableBroadcasting[] = "Enable Broadcasting";
inline constexpr char kKYVFileFillerTestMb[] = "KYV file filler test (Mb)";

}  // namespace option_names

#endif  // ENGINE_REQUEST_OPTION_NAMES_H_
