/*
 * Queues the files of an INF install section and commits the queue, with a callback that records
 * copied files and can answer problems without a prompt. The installer works on its own copy of
 * the section, so directory ids must be set through it, and before installing. The queue and the
 * default callback's context outlive an install and are released by the next one or by the
 * destructor.
 */
#include "extensions/printer/inf/install_files_from_inf_section.h"

#include "platform/win/registry.h"
#include "platform/win/setup_file_queue.h"
#include "shared/paths/registry_key.h"
#include "shared/paths/registry_key_iterator.h"
#include "shared/paths/registry_value.h"

namespace {

// Process-wide, as the queue callback has no other place for them: whether prompts are
// suppressed (set by each install), and the answer the next missing-source request gets.
bool g_prompts_suppressed = false;
bool g_retry_next_media_request = false;

struct CallbackContext {
  void* default_context;
  std::vector<std::string>* copied_files;
};

win::UINT QueueCallback(void* context,
                        win::UINT notification,
                        win::UINT_PTR param1,
                        win::UINT_PTR param2) {
  auto* callback = static_cast<CallbackContext*>(context);
  if (notification == win::SPFILENOTIFY_ENDCOPY)
    callback->copied_files->push_back(reinterpret_cast<const win::FILEPATHS*>(param1)->Target);
  if (g_prompts_suppressed) {
    switch (notification) {
      case win::SPFILENOTIFY_NEEDMEDIA: {
        // The answer flips with each request and carries over between installs. From the initial
        // false, a first install is aborted at once; a second gets retry and, if the source is
        // still missing, abort on the next request.
        win::UINT answer = g_retry_next_media_request ? win::FILEOP_RETRY : win::FILEOP_ABORT;
        g_retry_next_media_request = !g_retry_next_media_request;
        return answer;
      }
      case win::SPFILENOTIFY_DELETEERROR:
      case win::SPFILENOTIFY_RENAMEERROR:
      case win::SPFILENOTIFY_COPYERROR:
      case win::SPFILENOTIFY_LANGMISMATCH:
        return 0;
    }
  }
  // The default callback needs the context made for it by SetupInitDefaultQueueCallback, not the
  // wrapper this callback receives.
  return win::SetupDefaultQueueCallback(callback->default_context, notification, param1, param2);
}

std::string SetupSourcePath() {
  // An unreadable key or a missing value gives an empty root, which the caller can replace with
  // set_source_root().
  RegistryKey key("HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Setup");
  if (!key.Open(win::KEY_READ))
    return {};
  auto found = key.FindValue("SourcePath");
  return found == key.EndValues() ? std::string() : found->GetString();
}

}  // namespace

InstallFilesFromINFSection::InstallFilesFromINFSection(const INFSection& section)
    : source_root_(SetupSourcePath()), section_(section) {}

InstallFilesFromINFSection::~InstallFilesFromINFSection() {
  CloseQueue();
}

bool InstallFilesFromINFSection::SetDirectoryId(win::DWORD id, const std::string& path) {
  return section_.IsValid() && win::SetupSetDirectoryId(section_.handle(), id, path.c_str());
}

bool InstallFilesFromINFSection::Install(bool suppress_prompts, win::UINT copy_flags) {
  CloseQueue();
  if (!section_.IsValid())
    return false;
  g_prompts_suppressed = suppress_prompts;
  queue_ = win::SetupOpenFileQueue();
  // Failure is reported as INVALID_HANDLE_VALUE, but CloseQueue() tests for null, so the member is
  // set back to null.
  if (queue_ == win::INVALID_HANDLE_VALUE) {
    queue_ = nullptr;
    return false;
  }
  callback_context_ = win::SetupInitDefaultQueueCallback(nullptr);
  // A local is enough, since the commit below makes its callbacks before it returns. The list of
  // copied files is not cleared, so it grows over several installs.
  CallbackContext context{callback_context_, &copied_files_};
  return win::SetupInstallFilesFromInfSection(section_.handle(), nullptr, queue_,
                                              section_.name().c_str(), source_root_.c_str(),
                                              copy_flags) &&
         win::SetupCommitFileQueue(nullptr, queue_, QueueCallback, &context);
}

void InstallFilesFromINFSection::CloseQueue() {
  if (callback_context_)
    win::SetupTermDefaultQueueCallback(callback_context_);
  if (queue_)
    win::SetupCloseFileQueue(queue_);
  // Cleared so that a second call, such as the destructor's after a failed Install(), releases
  // nothing twice.
  callback_context_ = nullptr;
  queue_ = nullptr;
}
