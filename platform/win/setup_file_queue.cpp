#include "platform/win/setup_file_queue.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/win/error.h"
#include "platform/win/file_name.h"
#include "platform/win/files.h"
#include "platform/win/inf_text.h"
#include "platform/win/path_resolver.h"

namespace win {
namespace {

struct QueuedCopy {
  std::string source_root;
  std::string source_name;
  std::string target_folder;
  std::string target_name;
  UINT flags;
};

struct FileQueue {
  std::vector<QueuedCopy> copies;
};

struct DefaultCallbackContext {
  HWND owner;
};

FileQueue* QueueOf(HSPFILEQ queue) {
  return queue && queue != INVALID_HANDLE_VALUE ? static_cast<FileQueue*>(queue) : nullptr;
}

std::string Join(const std::string& folder, const std::string& name) {
  if (folder.empty())
    return name;
  return folder.back() == '\\' ? folder + name : folder + "\\" + name;
}

// The folder "DestinationDirs" gives a file-list section ("dirid[,subfolder]"), falling back on
// "DefaultDestDir" and then the system folder.
std::optional<std::string> DestinationOf(HINF inf,
                                         const InfText& text,
                                         const std::string& list_section) {
  const std::vector<InfText::Line>* dirs = text.Section("DestinationDirs");
  const InfText::Line* chosen = nullptr;
  for (const char* key : {list_section.c_str(), "DefaultDestDir"}) {
    if (!dirs)
      break;
    for (const auto& line : *dirs) {
      if (line.key && NamesEqual(*line.key, key)) {
        chosen = &line;
        break;
      }
    }
    if (chosen)
      break;
  }
  if (!chosen || chosen->fields.empty())
    return setup_internal::DirectoryPath(inf, DIRID_SYSTEM);
  char* end = nullptr;
  const std::string& id_text = chosen->fields[0];
  long long id = std::strtoll(id_text.c_str(), &end, 10);
  if (id_text.empty() || *end != '\0')
    return std::nullopt;
  auto folder = setup_internal::DirectoryPath(inf, static_cast<DWORD>(id));
  if (folder && chosen->fields.size() > 1 && !chosen->fields[1].empty())
    folder = Join(*folder, chosen->fields[1]);
  return folder;
}

bool QueueList(HINF inf,
               const InfText& text,
               const std::string& item,
               const char* source_root,
               UINT flags,
               std::vector<QueuedCopy>& copies) {
  std::string root = source_root ? source_root : "";
  if (!item.empty() && item[0] == '@') {
    auto folder = DestinationOf(inf, text, "");
    if (!folder) {
      SetLastError(ERROR_INVALID_DATA);
      return false;
    }
    copies.push_back({root, item.substr(1), *folder, item.substr(1), flags});
    return true;
  }
  const std::vector<InfText::Line>* lines = text.Section(item);
  if (!lines) {
    SetLastError(ERROR_SECTION_NOT_FOUND);
    return false;
  }
  auto folder = DestinationOf(inf, text, item);
  if (!folder) {
    SetLastError(ERROR_INVALID_DATA);
    return false;
  }
  for (const auto& line : *lines) {
    std::string target = line.fields.empty() ? line.key.value_or("") : line.fields[0];
    if (target.empty())
      continue;
    std::string source =
        line.fields.size() > 1 && !line.fields[1].empty() ? line.fields[1] : target;
    copies.push_back({root, source, *folder, target, flags});
  }
  return true;
}

bool SourceExists(const std::string& path) {
  auto resolved = ResolvePath(path);
  return resolved && resolved->exists && !resolved->is_directory;
}

bool MakeFolder(const std::string& folder) {
  auto resolved = ResolvePath(folder);
  if (!resolved)
    return false;
  std::error_code ec;
  std::filesystem::create_directories(resolved->host, ec);
  return !ec;
}

std::atomic<PSP_PROMPT_FOR_DISK>& DiskPrompt() {
  static std::atomic<PSP_PROMPT_FOR_DISK> prompt{nullptr};
  return prompt;
}

// Asks for the folder of a missing file through the GUI layer's prompt; a new path goes into the
// MAX_PATH buffer `new_path`. Cancels when the process has no GUI layer.
UINT PromptForMedia(const DefaultCallbackContext* context,
                    const SOURCE_MEDIA& media,
                    char* new_path) {
  PSP_PROMPT_FOR_DISK prompt = DiskPrompt().load();
  if (!prompt)
    return FILEOP_ABORT;
  DWORD needed = 0;
  switch (prompt(context ? context->owner : nullptr, nullptr, media.Description, media.SourcePath,
                 media.SourceFile, media.Tagfile, 0, new_path, MAX_PATH, &needed)) {
    case DPROMPT_SUCCESS:
      return FILEOP_NEWPATH;
    case DPROMPT_SKIPFILE:
      return FILEOP_SKIP;
    default:
      return FILEOP_ABORT;
  }
}

enum class Outcome { kDone, kSkipped, kAborted };

// `root` is the copy's source folder; a new folder the callback gives replaces it.
Outcome CommitCopy(const QueuedCopy& copy,
                   std::string& root,
                   PSP_FILE_CALLBACK callback,
                   void* context) {
  std::string target = Join(copy.target_folder, copy.target_name);
  for (;;) {
    std::string source = Join(root, copy.source_name);
    FILEPATHS paths{target.c_str(), source.c_str(), ERROR_SUCCESS, FILEOP_COPY};
    if (root.empty() || !SourceExists(source)) {
      SOURCE_MEDIA media{nullptr, nullptr, nullptr, root.c_str(), copy.source_name.c_str(), 0};
      char new_path[MAX_PATH] = {};
      UINT answer = callback(context, SPFILENOTIFY_NEEDMEDIA, reinterpret_cast<UINT_PTR>(&media),
                             reinterpret_cast<UINT_PTR>(new_path));
      if (answer == FILEOP_SKIP)
        return Outcome::kSkipped;
      if (answer == FILEOP_NEWPATH)
        root = new_path;
      else if (answer != FILEOP_DOIT)
        return Outcome::kAborted;
      continue;
    }
    UINT start =
        callback(context, SPFILENOTIFY_STARTCOPY, reinterpret_cast<UINT_PTR>(&paths), FILEOP_COPY);
    if (start == FILEOP_SKIP)
      return Outcome::kSkipped;
    if (start != FILEOP_DOIT)
      return Outcome::kAborted;
    bool keep_existing = (copy.flags & (SP_COPY_FORCE_NOOVERWRITE | SP_COPY_NOOVERWRITE)) != 0;
    if (keep_existing && SourceExists(target))
      return Outcome::kSkipped;
    if (MakeFolder(copy.target_folder) && CopyFile(source.c_str(), target.c_str(), FALSE)) {
      callback(context, SPFILENOTIFY_ENDCOPY, reinterpret_cast<UINT_PTR>(&paths), 0);
      return Outcome::kDone;
    }
    paths.Win32Error = GetLastError();
    char new_path[MAX_PATH] = {};
    UINT answer = callback(context, SPFILENOTIFY_COPYERROR, reinterpret_cast<UINT_PTR>(&paths),
                           reinterpret_cast<UINT_PTR>(new_path));
    if (answer == FILEOP_SKIP)
      return Outcome::kSkipped;
    if (answer == FILEOP_NEWPATH)
      root = new_path;
    else if (answer != FILEOP_RETRY)
      return Outcome::kAborted;
  }
}

}  // namespace

HSPFILEQ SetupOpenFileQueue() {
  return new FileQueue;
}

BOOL SetupCloseFileQueue(HSPFILEQ queue) {
  FileQueue* file_queue = QueueOf(queue);
  if (!file_queue) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  delete file_queue;
  return TRUE;
}

BOOL SetupInstallFilesFromInfSection(HINF inf,
                                     HINF,
                                     HSPFILEQ queue,
                                     const char* section,
                                     const char* source_root,
                                     UINT copy_flags) {
  const InfText* text = setup_internal::TextOf(inf);
  FileQueue* file_queue = QueueOf(queue);
  if (!text || !file_queue || !section) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::vector<InfText::Line>* lines = text->Section(section);
  if (!lines) {
    SetLastError(ERROR_SECTION_NOT_FOUND);
    return FALSE;
  }
  std::vector<QueuedCopy> copies;
  for (const auto& line : *lines) {
    if (!line.key || !NamesEqual(*line.key, "CopyFiles"))
      continue;
    for (const std::string& item : line.fields) {
      if (!item.empty() && !QueueList(inf, *text, item, source_root, copy_flags, copies))
        return FALSE;
    }
  }
  file_queue->copies.insert(file_queue->copies.end(), copies.begin(), copies.end());
  return TRUE;
}

BOOL SetupCommitFileQueue(HWND owner, HSPFILEQ queue, PSP_FILE_CALLBACK callback, void* context) {
  FileQueue* file_queue = QueueOf(queue);
  if (!file_queue || !callback) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!callback(context, SPFILENOTIFY_STARTQUEUE, reinterpret_cast<UINT_PTR>(owner), 0)) {
    SetLastError(ERROR_CANCELLED);
    return FALSE;
  }
  bool aborted = false;
  if (!file_queue->copies.empty()) {
    callback(context, SPFILENOTIFY_STARTSUBQUEUE, FILEOP_COPY, file_queue->copies.size());
    // A new source folder the callback gives serves every later copy from the same folder.
    std::map<std::string, std::string> moved_roots;
    for (const QueuedCopy& copy : file_queue->copies) {
      auto moved = moved_roots.find(FoldName(copy.source_root));
      std::string root = moved == moved_roots.end() ? copy.source_root : moved->second;
      Outcome outcome = CommitCopy(copy, root, callback, context);
      if (root != copy.source_root)
        moved_roots[FoldName(copy.source_root)] = root;
      if (outcome == Outcome::kAborted) {
        aborted = true;
        break;
      }
    }
    callback(context, SPFILENOTIFY_ENDSUBQUEUE, FILEOP_COPY, 0);
  }
  callback(context, SPFILENOTIFY_ENDQUEUE, aborted ? 0 : 1, 0);
  if (aborted) {
    SetLastError(ERROR_CANCELLED);
    return FALSE;
  }
  file_queue->copies.clear();
  return TRUE;
}

void SetDiskPrompt(PSP_PROMPT_FOR_DISK prompt) {
  DiskPrompt().store(prompt);
}

void* SetupInitDefaultQueueCallback(HWND owner) {
  return new DefaultCallbackContext{owner};
}

void SetupTermDefaultQueueCallback(void* context) {
  delete static_cast<DefaultCallbackContext*>(context);
}

UINT SetupDefaultQueueCallback(void* context, UINT notification, UINT_PTR param1, UINT_PTR param2) {
  switch (notification) {
    case SPFILENOTIFY_STARTQUEUE:
    case SPFILENOTIFY_STARTSUBQUEUE:
    case SPFILENOTIFY_STARTCOPY:
    case SPFILENOTIFY_LANGMISMATCH:
      return FILEOP_DOIT;
    case SPFILENOTIFY_NEEDMEDIA:
      return PromptForMedia(static_cast<DefaultCallbackContext*>(context),
                            *reinterpret_cast<const SOURCE_MEDIA*>(param1),
                            reinterpret_cast<char*>(param2));
    case SPFILENOTIFY_COPYERROR:
    case SPFILENOTIFY_DELETEERROR:
    case SPFILENOTIFY_RENAMEERROR:
      return FILEOP_ABORT;
    default:
      return 0;
  }
}

}  // namespace win
