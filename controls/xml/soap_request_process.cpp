/*
 * Runs one request from parameters to answer. Execute opens the method element for reading, lets
 * the derived class act through Run, then has Answer build and send the response. An
 * XMLArchiveException from any of these steps becomes an error code in the status, which Dispatch
 * uses for its fault.
 */
#include "controls/xml/soap_request_process.h"

#include "platform/win/error.h"
#include "shared/request/soap_transaction.h"
#include "shared/xml/soap_envelope.h"
#include "shared/xml/xml_archive.h"

namespace XMLControl {
namespace {

constexpr int kPrototypeMode = 0;
constexpr int kSynchronousMode = 3;

}  // namespace

SOAPRequestProcess::SOAPRequestProcess(const StatusPtr& status)
    : ExecStatusProcess(status ? kSynchronousMode : kPrototypeMode, status) {}

SOAPRequestProcess::~SOAPRequestProcess() = default;

bool SOAPRequestProcess::Initialize() {
  if (!HasRequest() || !CanRun())
    return false;
  if (!ExecStatusProcess::Initialize())
    return false;
  started_ = true;
  return true;
}

bool SOAPRequestProcess::Execute() {
  ExecStatusProcess::Execute();
  const StatusPtr status = GetStatus();
  // Cleared first, so a run that throws reports no response.
  responded_ = false;
  try {
    XMLArchive parameters(GetRequest().GetBody().GetMethodElement(), true, false);
    Run(parameters);
    const bool answered = GetReceiver() ? Answer() : AnsweredWithoutReceiver();
    // A cancelled status makes the result false even when the answer went out.
    responded_ = answered && !status->IsCancelled();
  } catch (const XMLArchiveException& failure) {
    status->SetErrorCode(failure.GetError());
    status->SetCancelled(true);
  }
  // Reached after success and after a caught failure alike, with the error code already stored.
  status->SetFinished(true);
  return responded_;
}

void SOAPRequestProcess::Finish() {
  started_ = false;
  ExecStatusProcess::Finish();
}

bool SOAPRequestProcess::Answer() {
  SOAPTransaction<TalvoraXMLReceivingPolicy> transaction(GetRequest(), GetReceiver());
  SOAPEnvelope response = transaction.MakeResponseEnvelope();
  XMLArchive answer(response.GetBody().GetMethodElement(), false, false);
  // If this throws, SendEnvelope is never reached and no partial answer leaves.
  WriteAnswer(answer);
  return transaction.SendEnvelope(response);
}

void SOAPRequestProcess::RefuseParameters(const XMLArchive& archive) {
  // Thrown from Run, this lands in Execute's catch, which copies the code into the status.
  throw XMLArchiveException(XMLArchiveException::kReadFailed, &archive,
                            win::ERROR_INVALID_PARAMETER);
}

}  // namespace XMLControl
