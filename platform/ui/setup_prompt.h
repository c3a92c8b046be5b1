// The setup library's "Files Needed" prompt: which file is missing and from what disk, and an
// edit field for the folder that holds it. The default file queue callback asks through it.
#ifndef PLATFORM_UI_SETUP_PROMPT_H_
#define PLATFORM_UI_SETUP_PROMPT_H_

#include "platform/win/types.h"

namespace win {

// The prompt's controls: the edit field of the folder, and the button that skips the file.
inline constexpr int kFilesNeededPathControl = 1003;
inline constexpr int kFilesNeededSkipButton = 1004;

// With IDF_CHECKFIRST a file already in `path_to_source` answers without asking. OK gives
// DPROMPT_SUCCESS with the folder in `path_buffer` (DPROMPT_BUFFERTOOSMALL and the size needed
// when it does not fit); Cancel DPROMPT_CANCEL; Skip File (not offered with IDF_NOSKIP)
// DPROMPT_SKIPFILE. `title` null: "Files Needed"; `tag_file` is not looked at.
UINT SetupPromptForDisk(HWND owner,
                        const char* title,
                        const char* disk_name,
                        const char* path_to_source,
                        const char* file_sought,
                        const char* tag_file,
                        DWORD style,
                        char* path_buffer,
                        DWORD path_buffer_size,
                        DWORD* path_required_size);

}  // namespace win

#endif  // PLATFORM_UI_SETUP_PROMPT_H_
