// The protocols that watch another engine's long work. The asking side requests the current
// status once, or updates until the work is finished, and copies each snapshot into its own
// watched status; the serving side answers with snapshots of the status of the work, about every
// 250 ms while it runs and a last one when it ends. Each request is served on its own thread; a
// new request interrupts the one being served.
#ifndef ENGINE_NETWORK_STATUS_PROTOCOL_H_
#define ENGINE_NETWORK_STATUS_PROTOCOL_H_

#include "engine/network/quor_protocol.h"
#include "shared/process/process_interfaces.h"

class StatusCommandBlock;

class StatusProtocol : public QuorProtocol, public ICallBack {
 public:
  // Marks the watched status not finished; the exchange has a status of its own.
  explicit StatusProtocol(const StatusPtr& watched);
  // Stops serving first.
  ~StatusProtocol() override;

  // Marks the watched status cancelled, completes an exchange whose watched work is finished,
  // then ends the exchange and waits for the request being answered.
  void Cancel() override;
  bool IsAsynchronousRequest(const CommandBlock& block) override;
  void OnReply(CommandBlock* block) override;
  void OnRequest(CommandBlock* block) override;
  void OnErrorReply(CommandBlock* block) override;
  void OnUnexpectedRequest(CommandBlock* block) override;

  // Asking side: subscribes, marks the watched status not finished and sends `request`.
  virtual bool SendStatusRequest(const NetworkCommand* completion, StatusCommandBlock& request);
  // Asking side: a current-status request, or an entire-status request with `entire`.
  virtual bool RequestStatus(const NetworkCommand* completion, bool entire);
  // Serving side: one current-status reply.
  virtual void OnStatusRequested(StatusCommandBlock& request);
  // Serving side: entire-status replies until the watched status is finished (or the exchange
  // is cancelled), then a last one.
  virtual void WaitUntilFinished(StatusCommandBlock& request);
  // Asking side: copies the reply into the watched status; the last reply completes the
  // exchange.
  virtual void ApplyReply(StatusCommandBlock& reply);

  // Sends an entire-status reply while the watched work runs and the exchange is not cancelled.
  void CallBack(win::LONG_PTR argument) override;

  // A snapshot of the watched status in percent, as a current or entire-status reply.
  bool SendStatusReply(bool entire);

  StatusPtr GetWatchedStatus() const { return watched_; }

 protected:
  const char* GetClassName() const override { return "StatusProtocol"; }
  // Serving side: cancels the watched work and the exchange and waits until no request is
  // answered any more.
  void StopServing();

 private:
  StatusPtr watched_;
};

#endif  // ENGINE_NETWORK_STATUS_PROTOCOL_H_
