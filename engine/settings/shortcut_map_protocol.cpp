/*
 * Carries the local shortcut map of one engine to another as a serialized block. The asking side
 * names a target map in Request, and ReadObject later fills it from the reply; the serving side
 * answers in WriteObject from its current executor's script state. Both use the map's own
 * Serialize, which follows the archive's direction, and both turn archive and COM exceptions into
 * Win32 error codes.
 */
#include "engine/settings/shortcut_map_protocol.h"

#include "engine/executor/executor_script_state.h"
#include "engine/executor/executor_thread.h"
#include "engine/executor/executor_thread_manager.h"
#include "engine/network/command_block.h"
#include "engine/network/network_log.h"
#include "engine/network/serial_command_block.h"
#include "platform/mfc/exception.h"
#include "platform/win/error.h"
#include "shared/errors/com_exception.h"

ShortcutMapProtocol::ShortcutMapProtocol(const StatusPtr& status) : SerialProtocol(status) {}

ShortcutMapProtocol::~ShortcutMapProtocol() = default;

std::int32_t ShortcutMapProtocol::GetBlockType() const {
  return kShortcutMapBlock;
}

bool ShortcutMapProtocol::Request(const NetworkCommand& completion, const ShortcutMapPtr& map) {
  // Kept before the request goes out, because ReadObject has no other way to learn where the reply
  // belongs.
  map_ = map;
  SerialCommandBlock request(kShortcutMapBlock, 0, 0);
  return SendRequest(&completion, request);
}

bool ShortcutMapProtocol::WriteObject(CommandBlock*, mfc::CArchive& archive, std::uint32_t& error) {
  try {
    ExecutorThread* executor = ExecutorThreadManager::GetInstance().GetExecutorThread();
    if (!executor) {
      NetworkLog(0, "%sWriteObject - no executor", GetLogPrefix().c_str());
      error = win::ERROR_NOT_ENOUGH_MEMORY;
      return false;
    }
    executor->GetScriptState().GetLocalShortcutMap(StatusPtr())->Serialize(archive);
    return true;
  } catch (const mfc::CArchiveException&) {
  } catch (const mfc::CMemoryException&) {
  } catch (const ComException& e) {
    NetworkLog(0, "%sWriteObject - the shortcut map failed: 0x%08lx", GetLogPrefix().c_str(),
               static_cast<unsigned long>(e.GetResult()));
  }
  // The three handlers above fall through to here, so an archive failure, a lack of memory and a
  // COM failure all reach the peer as one code.
  error = win::ERROR_NOT_ENOUGH_MEMORY;
  return false;
}

void ShortcutMapProtocol::ReadObject(CommandBlock*, mfc::CArchive& archive) {
  try {
    if (map_)
      map_->Serialize(archive);
  } catch (const mfc::CArchiveException&) {
    GetStatus()->SetErrorCode(win::ERROR_INVALID_PARAMETER);
  } catch (const ComException& e) {
    NetworkLog(0, "%sReadObject - the shortcut map failed: 0x%08lx", GetLogPrefix().c_str(),
               static_cast<unsigned long>(e.GetResult()));
    GetStatus()->SetErrorCode(win::ERROR_NOT_ENOUGH_MEMORY);
  }
}

void ShortcutMapProtocol::OnError(CommandBlock*, std::uint32_t error) {
  GetStatus()->SetErrorCode(error);
}
