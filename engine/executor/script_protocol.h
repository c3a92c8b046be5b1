// ScriptProtocol: the exchange of compiled-script descriptions over block type 7. The source
// answers with the scripts of its current executor; the destination fills the list it waits on.
#ifndef ENGINE_EXECUTOR_SCRIPT_PROTOCOL_H_
#define ENGINE_EXECUTOR_SCRIPT_PROTOCOL_H_

#include "engine/executor/script_information.h"
#include "engine/network/quor_protocol.h"

class ScriptProtocol : public QuorProtocol {
 public:
  explicit ScriptProtocol(const StatusPtr& status = StatusPtr());

  // Asks for every script of the other machine, to replace the contents of `list`; the
  // completion command hears of the end. False when the request could not be sent.
  bool RequestAllScripts(const NetworkCommand* completion, ScriptInformationList& list);

  void OnRequest(CommandBlock* block) override;
  void OnReply(CommandBlock* block) override;
  // Every error reply ends the exchange, so that nobody waits for ever.
  void OnErrorReply(CommandBlock* block) override;
  void OnUnexpectedRequest(CommandBlock* block) override;
  std::int32_t GetBlockType() const override;

 protected:
  const char* GetClassName() const override { return "ScriptProtocol"; }

 private:
  // Ends the waiting exchange; with `error`, the status carries it.
  void EndExchange(win::DWORD error);

  ScriptInformationList* list_ = nullptr;
  bool first_reply_ = true;
};

#endif  // ENGINE_EXECUTOR_SCRIPT_PROTOCOL_H_
