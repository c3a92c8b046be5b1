/*
 * Reads a request's parameters from its SOAP body and writes the reply through the same Serialize
 * call, the archive's loading flag choosing the direction. A reply is built in a fresh envelope
 * and sent only when complete. If building it throws, a plain fault takes its place.
 */
#include "engine/dispatch/kyv_soap_transaction.h"

#include <string>

#include "engine/request/parameter_info.h"
#include "platform/com/com_error.h"
#include "platform/win/error.h"
#include "shared/xml/soap_fault.h"
#include "shared/xml/xml_archive.h"
#include "shared/xml/xml_archive_exception.h"
#include "shared/xml/xml_dom_document.h"
#include "shared/xml/xml_dom_element.h"

namespace {

XMLArchive OpenArchive(const XMLDOMNode& node, bool loading) {
  XMLArchive archive(node, loading, false);
  archive.SetReplaceSameNamed(false);
  return archive;
}

}  // namespace

KYVSOAPTransaction::KYVSOAPTransaction(const SOAPEnvelope& request, ITalvoraXML* receiver)
    : SOAPTransaction(request, receiver) {}

bool KYVSOAPTransaction::ReadParameters(ParameterInfo& parameters) {
  try {
    XMLArchive archive = OpenArchive(GetRequest().GetBody().GetMethodElement(), true);
    parameters.Serialize(archive);
    return true;
  } catch (const XMLArchiveException&) {
    // Serialize may have filled some members before it threw, so the parameters are not to be used
    // after false.
    return false;
  } catch (const win::_com_error&) {
    return false;
  }
}

bool KYVSOAPTransaction::SendResponse(ParameterInfo& parameters) {
  try {
    return SendWrittenResponse(parameters);
  } catch (const XMLArchiveException&) {
  } catch (const win::_com_error&) {
  }
  // Reached only after an exception. A false from SendWrittenResponse is returned as it is,
  // without trying a fault.
  return SendFault(win::ERROR_INVALID_PARAMETER);
}

bool KYVSOAPTransaction::SendWrittenResponse(ParameterInfo& parameters) {
  SOAPEnvelope response = MakeResponseEnvelope();
  XMLArchive archive = OpenArchive(response.GetBody().GetMethodElement(), false);
  parameters.Serialize(archive);
  const ParameterErrorInfo error = parameters.GetErrorInfo();
  if (error.IsFault()) {
    // Stays an empty node when the error has no detail object, and the fault is then made without
    // one.
    XMLDOMNode detail;
    if (ParameterInfo* detail_parameters = error.GetDetail()) {
      detail = response.GetDocument().CreateElement(win::AnsiToBstr("detail"));
      XMLArchive detail_archive = OpenArchive(detail, false);
      detail_parameters->Serialize(detail_archive);
    }
    response.GetBody().SetFault(SOAPFault(
        error.GetFaultString(), std::to_string(error.GetErrorCode()), std::string(), detail));
  }
  return SendEnvelope(response);
}

// Makes its own envelope, so nothing of a half-written response is sent. A COM error here ends in
// false, as there is no further fallback.
bool KYVSOAPTransaction::SendFault(win::DWORD error) {
  try {
    SOAPEnvelope response = MakeResponseEnvelope();
    const ParameterErrorInfo info{SystemError(error)};
    response.GetBody().SetFault(SOAPFault(
        info.GetFaultString(), std::to_string(info.GetErrorCode()), std::string(), XMLDOMNode()));
    return SendEnvelope(response);
  } catch (const win::_com_error&) {
    return false;
  }
}
