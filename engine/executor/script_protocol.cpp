/*
 * Carries descriptions of compiled scripts between two machines and can play either side. The
 * asking side keeps a pointer to the caller's list, sends a request and appends the entries of
 * each reply until one arrives without the more flag. The answering side collects scripts from the
 * current executor and sends them in as many blocks as they need. The caller's list must outlive
 * the exchange, because replies are written straight into it.
 */
#include "engine/executor/script_protocol.h"

#include "engine/executor/executor_script_state.h"
#include "engine/executor/executor_thread.h"
#include "engine/executor/executor_thread_manager.h"
#include "engine/executor/script_command_block.h"
#include "engine/network/connection.h"
#include "engine/network/network_log.h"
#include "platform/win/error.h"

ScriptProtocol::ScriptProtocol(const StatusPtr& status) : QuorProtocol(status) {
  ScriptCommandBlock::RegisterBuilder();
}

std::int32_t ScriptProtocol::GetBlockType() const {
  return kScriptBlock;
}

bool ScriptProtocol::RequestAllScripts(const NetworkCommand* completion,
                                       ScriptInformationList& list) {
  // Both fields are set before the request goes out, so that a reply arriving while SendRequest
  // still runs finds them ready.
  list_ = &list;
  first_reply_ = true;
  ScriptCommandBlock request(ScriptCommandBlock::kAllScriptsRequest, std::string());
  if (SendRequest(completion, request))
    return true;
  list_ = nullptr;
  return false;
}

void ScriptProtocol::OnRequest(CommandBlock* block) {
  GetStatus()->SetFinished(false);
  ScriptCommandBlock request(block->GetBuffer(), block->GetLength(), false);
  const std::uint16_t code = request.GetCode();
  std::string pattern;
  // The name is read for both codes, so an all-scripts request without a readable name is refused
  // too; a name it does carry is ignored below.
  if ((code != ScriptCommandBlock::kOneScriptRequest &&
       code != ScriptCommandBlock::kAllScriptsRequest) ||
      !request.ReadName(pattern)) {
    NetworkLog(0, "%sunknown request", GetLogPrefix().c_str());
    Complete();
    return;
  }
  ScriptInformationList scripts;
  ExecutorThread* executor = ExecutorThreadManager::GetInstance().GetExecutorThread();
  const bool found =
      executor && executor->GetScriptState().CollectScriptInformation(
                      scripts, StatusPtr(),
                      code == ScriptCommandBlock::kAllScriptsRequest ? std::string() : pattern);
  // A failed collection does not stop the answer: the loop sends at least one block, so the asker
  // is not left waiting.
  if (!found)
    NetworkLog(0, "%sunable to retrieve script information", GetLogPrefix().c_str());
  const std::int32_t largest = GetConnection() ? GetConnection()->GetMaximumBlockSize() : 0;
  auto next = scripts.cbegin();
  while (true) {
    auto before = next;
    // Building the reply moves `next` past the entries that fitted. Five entries at two per block
    // give blocks of 2, 2 and 1, with the more flag set on the first two.
    ScriptCommandBlock reply(next, scripts.cend(), largest);
    // An entry that fits no block is left out rather than sent for ever.
    if (next == before && next != scripts.cend())
      ++next;
    // Set after the skip above; otherwise an oversized last entry would announce a block that
    // never comes.
    reply.SetMoreFlag(next != scripts.cend());
    if (!SendCommandBlock(reply) || next == scripts.cend())
      break;
  }
  Complete();
}

void ScriptProtocol::OnReply(CommandBlock* block) {
  ScriptCommandBlock reply(block->GetBuffer(), block->GetLength(), false);
  if (reply.GetCode() != ScriptCommandBlock::kListReply) {
    NetworkLog(0, "%sunknown request", GetLogPrefix().c_str());
    EndExchange(win::ERROR_INVALID_DATA);
    return;
  }
  if (!list_) {
    EndExchange(0);
    return;
  }
  // Entries are read into a local list first, so a malformed block adds nothing to the caller's
  // list.
  ScriptInformationList entries;
  if (!reply.ReadEntries(entries)) {
    NetworkLog(0, "%smalformed reply refused", GetLogPrefix().c_str());
    EndExchange(win::ERROR_INVALID_DATA);
    return;
  }
  // The old contents go only when the first readable reply is in; a request that fails earlier
  // leaves them as they were.
  if (first_reply_)
    list_->clear();
  first_reply_ = false;
  list_->splice(list_->end(), entries);
  if (!reply.HasMoreFlag())
    EndExchange(0);
}

void ScriptProtocol::OnErrorReply(CommandBlock*) {
  NetworkLog(0, "%sunknown reply", GetLogPrefix().c_str());
  if (IsServing())
    return;
  Cancel();
  EndExchange(win::ERROR_INVALID_DATA);
}

void ScriptProtocol::OnUnexpectedRequest(CommandBlock*) {
  NetworkLog(0, "%sunknown request", GetLogPrefix().c_str());
}

void ScriptProtocol::EndExchange(win::DWORD error) {
  if (error)
    GetStatus()->SetErrorCode(error);
  // Dropped before Complete(), since the caller may discard the list once it hears of the end.
  list_ = nullptr;
  Complete();
}
