/*
 * Saves an executor's state to a storage as numbered boxes and loads it back. Write and Read each
 * pass WalkBoxes a function that handles the boxes one after another, and WalkBoxes supplies the
 * step that opens a box, reports progress and ends the walk on failure. Both sides must serialize
 * a box's content alike. The path map and shortcut map are handled before the account profile map,
 * which needs both. A load that stops midway leaves the executor with the boxes read so far.
 */
#include "engine/kyvfile/quor_box_file.h"

#include <functional>

#include "engine/accounts/account_profile_manager.h"
#include "engine/accounts/path_map_manager.h"
#include "engine/executor/executor_script_state.h"
#include "engine/executor/executor_thread.h"
#include "engine/files/file_tree_manager.h"
#include "engine/kyvfile/kyv_file_exception.h"
#include "engine/kyvfile/quor_file_image_list.h"
#include "engine/network/network_log.h"
#include "engine/settings/initialize_document_type_list.h"
#include "engine/settings/settings_tree_manager.h"
#include "engine/settings/shortcut_map.h"
#include "engine/storage/storage.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/exception.h"

namespace {

// The texts shown while a box is processed.
const char* BoxText(int box) {
  switch (box) {
    case QuorBoxFile::kProperties:
      return "Properties";
    case QuorBoxFile::kSettingsTrees:
      return "Settings Trees";
    case QuorBoxFile::kFileTreeFilters:
      return "File Tree Filters";
    case QuorBoxFile::kDocumentTypes:
      return "Document Types";
    case QuorBoxFile::kPathMap:
      return "Path Map";
    case QuorBoxFile::kPlatform:
      return "Platform";
    case QuorBoxFile::kShortcutMap:
      return "Shortcut Map";
    case QuorBoxFile::kAccountProfileMap:
      return "Account Profile Map";
    case QuorBoxFile::kAccountProfileTree:
      return "Account Profile Tree";
    default:
      return "File Image List";
  }
}

// Thrown inside the walk over the boxes when one cannot be opened or the status was cancelled.
struct BoxStop {};

using BoxContent = std::function<void(mfc::CArchive&)>;
using BoxStep = std::function<void(int, const BoxContent&)>;

// Runs `walk` over the boxes with a step that opens each box for writing or reading, fills or
// reads it and advances the status. A box that cannot be opened, or a cancelled status, stops the
// walk before the box is opened, so that no box is begun and left empty; archive and file
// exceptions end it too, with false.
bool WalkBoxes(Storage& storage,
               const StatusPtr& status,
               bool writing,
               SystemError& error,
               const std::function<bool(const BoxStep&)>& walk) {
  status->SetRange(0, 9);
  const BoxStep box = [&](int index, const BoxContent& content) {
    status->SetStatusText(BoxText(index));
    // Stays null when the status is cancelled, so a cancellation and a box that will not open
    // leave through the same throw.
    mfc::CArchive* archive = nullptr;
    if (!status->IsCancelled())
      archive = writing ? storage.OpenObjectForWriting(index) : storage.OpenObjectForReading(index);
    if (!archive)
      throw BoxStop();
    content(*archive);
    status->IncrementStatus();
  };
  try {
    // Only the three exception types below are turned into false; anything else passes on to the
    // caller.
    return walk(box);
  } catch (const BoxStop&) {
  } catch (const mfc::CArchiveException& e) {
    // An archive exception is only logged and leaves `error` as it was, as does a stopped walk;
    // only a file exception supplies a system error.
    NetworkLog(1, "archive exception = %d", e.m_cause);
  } catch (const mfc::CFileException& e) {
    error = static_cast<win::DWORD>(e.m_lOsError);
    NoteUnreadableMedium(storage, e);
    NetworkLog(1, "file exception = %d", e.m_cause);
  }
  return false;
}

}  // namespace

QuorBoxFile::QuorBoxFile(Storage& storage) : storage_(storage) {}

QuorBoxFile::~QuorBoxFile() = default;

bool QuorBoxFile::Write(ExecutorThread& executor, const StatusPtr& given) {
  // Without a status from the caller a private one is used, so the steps below need no null test.
  const StatusPtr status = given ? given : StatusPtr(new Status(0, 100));
  return WalkBoxes(storage_, status, true, error_, [&](const BoxStep& box) {
    box(kProperties, [&](mfc::CArchive& archive) {
      // Written as a 32-bit integer because Read extracts exactly that type; changing one side
      // alone would break the box.
      archive << static_cast<std::int32_t>(executor.GetFlag(ExecutorThread::kNetworkDrive));
    });
    box(kSettingsTrees,
        [&](mfc::CArchive& archive) { executor.GetSettingsTreeManager().SerializeTrees(archive); });
    box(kFileTreeFilters, [&](mfc::CArchive& archive) {
      executor.GetFileTreeManager().GetFilterList().Serialize(archive);
    });
    box(kDocumentTypes, [&](mfc::CArchive& archive) {
      executor.GetFileTreeManager()
          .GetDocumentTypeList(true, status->CreateChildStatus(false))
          ->Serialize(archive);
    });
    // Declared outside the box because the account profile map, some boxes later, is serialized
    // against the same path map.
    PathMapPtr path_map;
    box(kPathMap, [&](mfc::CArchive& archive) {
      path_map = executor.GetPathMapManager().GetPathMap(status->CreateChildStatus(false), true);
      path_map->Serialize(archive);
    });
    box(kPlatform, [&](mfc::CArchive& archive) {
      // Describes the machine doing the writing; Read hands it to the executor as the system the
      // file came from.
      OperatingSystemInfo running;
      running.Serialize(archive);
    });
    ShortcutMapPtr shortcut_map;
    box(kShortcutMap, [&](mfc::CArchive& archive) {
      shortcut_map =
          executor.GetScriptState().GetShortcutMap(status->CreateChildStatus(false), true);
      shortcut_map->Serialize(archive);
    });
    // These two boxes exist only for a multi-user executor. Read decides by the storage's header
    // flag 1 instead, so that flag has to agree with this condition.
    if (executor.IsMultiUser()) {
      AccountProfileManager& profiles = executor.GetAccountProfileManager();
      box(kAccountProfileMap, [&](mfc::CArchive& archive) {
        AccountProfileMapPtr map = profiles.GetAccountProfileMap(status, true);
        map->Serialize(archive, path_map.get(), shortcut_map.get());
      });
      box(kAccountProfileTree, [&](mfc::CArchive& archive) {
        profiles.GetAccountProfileTree(status, true)->Serialize(archive);
      });
    }
    box(kFileImageList,
        [&](mfc::CArchive& archive) { executor.GetFileImageList().Serialize(archive); });
    // Reached only when no box threw, so a stopped walk never marks the status finished.
    status->SetFinished(true);
    return true;
  });
}

bool QuorBoxFile::Read(ExecutorThread& executor, const StatusPtr& given) {
  const StatusPtr status = given ? given : StatusPtr(new Status(0, 100));
  return WalkBoxes(storage_, status, false, error_, [&](const BoxStep& box) {
    box(kProperties, [&](mfc::CArchive& archive) {
      std::int32_t network_drive = 0;
      archive >> network_drive;
      executor.SetFlag(ExecutorThread::kNetworkDrive, network_drive != 0);
    });
    box(kSettingsTrees,
        [&](mfc::CArchive& archive) { executor.GetSettingsTreeManager().SerializeTrees(archive); });
    box(kFileTreeFilters, [&](mfc::CArchive& archive) {
      executor.GetFileTreeManager().GetFilterList().Serialize(archive);
    });
    box(kDocumentTypes, [&](mfc::CArchive& archive) {
      executor.GetFileTreeManager().GetDocumentTypeList()->Serialize(archive);
    });
    PathMapPtr path_map;
    box(kPathMap, [&](mfc::CArchive& archive) {
      // The map obtained from the manager is filled in place, and is then used again for the
      // account profile map.
      path_map = executor.GetPathMapManager().GetPathMap(status->CreateChildStatus(false), false);
      path_map->Serialize(archive);
    });
    box(kPlatform, [&](mfc::CArchive& archive) {
      OperatingSystemInfo source;
      source.Serialize(archive);
      executor.SetOperatingSystemInfo(source);
    });
    // Starts as a new map, and the script state receives it only after Serialize has returned, so
    // a failed read does not replace the source map there.
    ShortcutMapPtr shortcut_map(new ShortcutMap(true));
    box(kShortcutMap, [&](mfc::CArchive& archive) {
      shortcut_map->Serialize(archive);
      executor.GetScriptState().SetSourceShortcutMap(shortcut_map);
    });
    // Follows what the file holds, not whether the executor is multi-user at this moment.
    if (storage_.GetHeaderFlag1()) {
      AccountProfileManager& profiles = executor.GetAccountProfileManager();
      box(kAccountProfileMap, [&](mfc::CArchive& archive) {
        profiles.GetAccountProfileMap(status, false)
            ->Serialize(archive, path_map.get(), shortcut_map.get());
        // Set only once the map has been read without an exception.
        executor.SetAccountData(true);
      });
      box(kAccountProfileTree, [&](mfc::CArchive& archive) {
        AccountProfileTreePtr tree = profiles.GetAccountProfileTree(status, false);
        tree->Serialize(archive);
        // Has to follow Serialize, since the groups to look at come from the box.
        tree->MarkOrphanGroups();
      });
    }
    status->SetStatusText(BoxText(kFileImageList));
    // Opened directly and not through the step: a null archive here is skipped, whereas the step
    // would throw and fail the whole load. The image list is thus the one box that may be absent.
    if (mfc::CArchive* archive = storage_.OpenObjectForReading(kFileImageList))
      executor.GetFileImageList().Serialize(*archive);
    // The step's cancel test was bypassed for the last box, so a cancellation during or just
    // before it is caught here.
    if (status->IsCancelled())
      return false;
    status->SetFinished(true);
    return true;
  });
}
