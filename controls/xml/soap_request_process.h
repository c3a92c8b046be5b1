// SOAPRequestProcess: the frame every request process of a control runs in. A process is cloned
// from a prototype for one request, reads its parameters from the request's method element,
// acts on the control's window and answers the requester with the method's "Response" element;
// a check that fails leaves its Win32 error in the request's status and sends nothing, so that
// the dispatcher answers with a fault.
#ifndef CONTROLS_XML_SOAP_REQUEST_PROCESS_H_
#define CONTROLS_XML_SOAP_REQUEST_PROCESS_H_

#include "shared/process/exec_status_process.h"

class SOAPEnvelope;
class XMLArchive;
struct ITalvoraXML;

namespace XMLControl {

class SOAPRequestProcess : public ExecStatusProcess {
 public:
  ~SOAPRequestProcess() override;

  // False without a request, or when the process's own condition fails.
  bool Initialize() override;
  // Reads, acts and answers; the result is whether the request was answered.
  bool Execute() override;
  void Finish() override;

  // The answer was sent (or, for the processes that answer nobody, the work completed) and the
  // status was not cancelled.
  bool HasResponded() const { return responded_; }

 protected:
  // With no status: a prototype (mode 0, a private status); else a working instance that runs on
  // the calling thread and reports through `status`.
  explicit SOAPRequestProcess(const StatusPtr& status);

  virtual bool HasRequest() const = 0;
  virtual ITalvoraXML* GetReceiver() const = 0;
  virtual SOAPEnvelope& GetRequest() const = 0;
  // The process's own condition of running (checked by Initialize).
  virtual bool CanRun() const { return true; }
  // Reads the parameters from `parameters` (positioned on the method element's first child),
  // checks them and acts on the window. A failed check raises XMLArchiveException.
  virtual void Run(XMLArchive& parameters) = 0;
  // Writes the result into the answer's method element.
  virtual void WriteAnswer(XMLArchive&) {}
  // Whether a request that came without a receiver counts as answered once it ran.
  virtual bool AnsweredWithoutReceiver() const { return false; }

  // Raises the parameter failure: Win32 error 87.
  [[noreturn]] static void RefuseParameters(const XMLArchive& archive);

 private:
  bool Answer();

  bool responded_ = false;
  bool started_ = false;
};

}  // namespace XMLControl

#endif  // CONTROLS_XML_SOAP_REQUEST_PROCESS_H_
