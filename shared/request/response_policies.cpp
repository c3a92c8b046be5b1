#include "shared/request/response_policies.h"

#include <string>

#include "platform/com/com_error.h"
#include "shared/errors/system_error.h"
#include "shared/xml/soap_envelope.h"

namespace {

constexpr win::DWORD kUnhandledError = 1;

}  // namespace

win::UniqueBstr MakeUnhandledFaultReply(win::BSTR xml) {
  try {
    SOAPEnvelope request(win::BstrToAnsi(xml).value_or(std::string()));
    if (!request.IsValid())
      return win::UniqueBstr();
    SOAPBody& body = request.GetBody();
    SOAPEnvelope response(body.GetMethodName(false) + "Response", body.GetMethodNamespace());
    const SOAPFault fault(SystemError(kUnhandledError).Message(), std::to_string(kUnhandledError),
                          std::string(), body.GetMethodElement().CloneNode(true));
    response.GetBody().SetFault(fault);
    return win::UniqueBstr(response.GetXML());
  } catch (const win::_com_error&) {
    return win::UniqueBstr();
  }
}
