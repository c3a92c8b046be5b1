// The setup library's file queues: copies queued from an INF's install sections ("CopyFiles"
// naming file-list sections or "@file", "DestinationDirs" giving their folders), then done at
// commit, with each step reported to a queue callback that decides what happens next. The
// default callback copies what it can and asks for the folder of a missing file with the GUI
// layer's "Files Needed" prompt (SetupPromptForDisk, platform/ui/setup_prompt.h); in a process
// without the GUI layer it cancels instead. Cabinets are not expanded, so a file only inside one
// counts as missing.
#ifndef PLATFORM_WIN_SETUP_FILE_QUEUE_H_
#define PLATFORM_WIN_SETUP_FILE_QUEUE_H_

#include "platform/win/setup_inf.h"
#include "platform/win/types.h"

namespace win {

using HSPFILEQ = void*;

// Notifications.
inline constexpr UINT SPFILENOTIFY_STARTQUEUE = 0x1;
inline constexpr UINT SPFILENOTIFY_ENDQUEUE = 0x2;
inline constexpr UINT SPFILENOTIFY_STARTSUBQUEUE = 0x3;
inline constexpr UINT SPFILENOTIFY_ENDSUBQUEUE = 0x4;
inline constexpr UINT SPFILENOTIFY_DELETEERROR = 0x7;
inline constexpr UINT SPFILENOTIFY_RENAMEERROR = 0xA;
inline constexpr UINT SPFILENOTIFY_STARTCOPY = 0xB;
inline constexpr UINT SPFILENOTIFY_ENDCOPY = 0xC;
inline constexpr UINT SPFILENOTIFY_COPYERROR = 0xD;
inline constexpr UINT SPFILENOTIFY_NEEDMEDIA = 0xE;
inline constexpr UINT SPFILENOTIFY_LANGMISMATCH = 0x10000;

// Operations and the callback's answers.
inline constexpr UINT FILEOP_COPY = 0;
inline constexpr UINT FILEOP_ABORT = 0;
inline constexpr UINT FILEOP_DOIT = 1;
inline constexpr UINT FILEOP_RETRY = FILEOP_DOIT;
inline constexpr UINT FILEOP_SKIP = 2;
inline constexpr UINT FILEOP_NEWPATH = 4;

// Copy flags.
inline constexpr UINT SP_COPY_NOOVERWRITE = 0x8;
inline constexpr UINT SP_COPY_SOURCE_ABSOLUTE = 0x40;
inline constexpr UINT SP_COPY_FORCE_NOOVERWRITE = 0x1000;

// Parameter 1 of the copy notifications.
struct FILEPATHS {
  const char* Target;
  const char* Source;
  UINT Win32Error;
  DWORD Flags;
};

// Parameter 1 of SPFILENOTIFY_NEEDMEDIA; parameter 2 is a MAX_PATH buffer for a new source
// folder (answer FILEOP_NEWPATH).
struct SOURCE_MEDIA {
  const char* Reserved;
  const char* Tagfile;
  const char* Description;
  const char* SourcePath;
  const char* SourceFile;
  DWORD Flags;
};

// SetupPromptForDisk's styles and answers.
inline constexpr DWORD IDF_NOBROWSE = 0x1;
inline constexpr DWORD IDF_NOSKIP = 0x2;
inline constexpr DWORD IDF_CHECKFIRST = 0x100;
inline constexpr UINT DPROMPT_SUCCESS = 0;
inline constexpr UINT DPROMPT_CANCEL = 1;
inline constexpr UINT DPROMPT_SKIPFILE = 2;
inline constexpr UINT DPROMPT_BUFFERTOOSMALL = 3;

// The GUI layer's SetupPromptForDisk (platform/ui/setup_prompt.h).
using PSP_PROMPT_FOR_DISK = UINT (*)(HWND owner,
                                     const char* title,
                                     const char* disk_name,
                                     const char* path_to_source,
                                     const char* file_sought,
                                     const char* tag_file,
                                     DWORD style,
                                     char* path_buffer,
                                     DWORD path_buffer_size,
                                     DWORD* path_required_size);

using PSP_FILE_CALLBACK = UINT (*)(void* context,
                                   UINT notification,
                                   UINT_PTR param1,
                                   UINT_PTR param2);

HSPFILEQ SetupOpenFileQueue();
BOOL SetupCloseFileQueue(HSPFILEQ queue);

// Queues the copies the install section names, sources below `source_root`. Fails on a missing
// file-list section, an unknown directory id or a bad queue.
BOOL SetupInstallFilesFromInfSection(HINF inf,
                                     HINF layout_inf,
                                     HSPFILEQ queue,
                                     const char* section,
                                     const char* source_root,
                                     UINT copy_flags);

// Performs the queued copies in order. Fails with ERROR_CANCELLED when the callback aborts.
BOOL SetupCommitFileQueue(HWND owner, HSPFILEQ queue, PSP_FILE_CALLBACK callback, void* context);

// The GUI layer hands its prompt over when it loads.
void SetDiskPrompt(PSP_PROMPT_FOR_DISK prompt);

void* SetupInitDefaultQueueCallback(HWND owner);
void SetupTermDefaultQueueCallback(void* context);
UINT SetupDefaultQueueCallback(void* context, UINT notification, UINT_PTR param1, UINT_PTR param2);

}  // namespace win

#endif  // PLATFORM_WIN_SETUP_FILE_QUEUE_H_
