// The exports of VarnellTanInst, the library the product's setup program loads by name. Each
// reports failure only through its result.
#ifndef DEPLOY_SETUPINST_SETUP_EXPORTS_H_
#define DEPLOY_SETUPINST_SETUP_EXPORTS_H_

#define VRNL_SETUP_EXPORT extern "C" __attribute__((visibility("default")))

// The buffer LoadInstString fills must hold this many bytes.
inline constexpr int kInstStringBufferSize = 2600;

// Runs the companion packages' uninstallers, then deletes the program's logs and options files.
// Always 0.
VRNL_SETUP_EXPORT int UninstInitialize();
// Deletes the program's settings keys of this version and their emptied parents. Always 0.
VRNL_SETUP_EXPORT int UninstUnInitialize();
// 1 when the system libraries the suite needs are recent enough, else 0.
VRNL_SETUP_EXPORT int NeededLibsUpToDate();
VRNL_SETUP_EXPORT int LibsUpToDate();
// Sets the event the self-extracting shell waits on: 1 when set, 0 when nobody made it.
VRNL_SETUP_EXPORT int SignalCompletion();
// Opens `target` (a page address, document or program): -1 when opened, 0 when not or for null.
VRNL_SETUP_EXPORT int GotoScriptDownloadSite(const char* target);
// Writes "major.minor" of this library's file version: 1, or 0 for a null buffer or when the
// version cannot be read.
VRNL_SETUP_EXPORT int GetKYVVersionString(char* buffer);
// Renames a file or folder: 1 on success, else 0.
VRNL_SETUP_EXPORT int RenameDirectory(const char* old_path, const char* new_path);
// Copies string `id` of this library into `buffer` while the library is loaded by its name;
// otherwise leaves the buffer as it is.
VRNL_SETUP_EXPORT void LoadInstString(unsigned int id, char* buffer);

#endif  // DEPLOY_SETUPINST_SETUP_EXPORTS_H_
