// A request that arrived as a SOAP envelope: parameters are read from the body's method element
// and the response is a "<method>Response" envelope sent to the request's receiver.
#ifndef ENGINE_DISPATCH_KYV_SOAP_TRANSACTION_H_
#define ENGINE_DISPATCH_KYV_SOAP_TRANSACTION_H_

#include "engine/dispatch/transaction.h"
#include "platform/win/types.h"
#include "shared/request/soap_transaction.h"

class KYVSOAPTransaction : public Transaction, public SOAPTransaction<TalvoraXMLReceivingPolicy> {
 public:
  KYVSOAPTransaction(const SOAPEnvelope& request, ITalvoraXML* receiver);

  // False when the method element does not hold what the parameter object reads.
  bool ReadParameters(ParameterInfo& parameters) override;
  // The parameters' elements, then, when their error information holds a fault string, a fault
  // beside them with the error code and the detail object. A response that cannot be written is
  // answered with fault 87 instead, so that the client is never left without a reply.
  bool SendResponse(ParameterInfo& parameters) override;

 private:
  bool SendWrittenResponse(ParameterInfo& parameters);
  bool SendFault(win::DWORD error);
};

#endif  // ENGINE_DISPATCH_KYV_SOAP_TRANSACTION_H_
