/*
 * Turns a request package into the SOAP envelope for the engine and fills the package again from
 * the reply envelope. Build and Read each set the mode and let the package accept the factory as
 * its visitor, so the visit ends in the method that fits both the mode and the kind of package.
 * Mode, envelope, reply pointer and result are members shared by these steps, so one factory
 * handles one call at a time.
 */
#include "wizard/driver/kyv_driver_soap_factory.h"

#include "shared/request/soap_namespaces.h"
#include "shared/xml/soap_envelope.h"
#include "wizard/driver/value_manager_soap_envelope.h"

void TransactionFactory::Visit(XMLDOMNodeRequestPackage& package) {
  if (mode_ == kBuilding)
    BuildNode(package);
  else if (mode_ == kReading)
    ReadNode(package);
}

void TransactionFactory::Visit(ValueRequestPackage& package) {
  if (mode_ == kBuilding)
    BuildValue(package);
  else if (mode_ == kReading)
    ReadValue(package);
}

KYVDriverSOAPFactory::KYVDriverSOAPFactory() = default;
KYVDriverSOAPFactory::~KYVDriverSOAPFactory() = default;

SOAPEnvelope& KYVDriverSOAPFactory::Build(KYVEngineRequestPackage& package) {
  mode_ = kBuilding;
  // Destroys the envelope of the previous build, so a reference kept from that call must not be
  // used any more.
  built_.reset();
  package.Accept(*this);
  mode_ = kIdle;
  // A package kind that builds nothing gets an envelope that is not valid, so nothing is sent.
  if (!built_)
    built_ = std::make_unique<SOAPEnvelope>(std::string());
  return *built_;
}

bool KYVDriverSOAPFactory::Read(SOAPEnvelope& reply, KYVEngineRequestPackage& package) {
  mode_ = kReading;
  reply_ = &reply;
  result_ = false;
  package.Accept(*this);
  mode_ = kIdle;
  reply_ = nullptr;
  return result_;
}

void KYVDriverSOAPFactory::BuildNode(XMLDOMNodeRequestPackage& package) {
  built_ = std::make_unique<SOAPEnvelope>(package.MethodName(), kKYVEngineNamespace);
  if (package.GetRequestNode())
    built_->SetBody(*package.GetRequestNode());
  ValueManagerSOAPEnvelope::PlaceHeader(*built_);
}

void KYVDriverSOAPFactory::BuildValue(ValueRequestPackage& package) {
  built_ = std::make_unique<ValueManagerSOAPEnvelope>(package.GetRequest());
}

void KYVDriverSOAPFactory::ReadNode(XMLDOMNodeRequestPackage& package) {
  SOAPBody& body = reply_->GetBody();
  package.SetReplyNode(body.GetMethodElement());
  package.SetStatus(body.HasFault() ? KYVEngineRequestPackage::kFailed
                                    : KYVEngineRequestPackage::kSucceeded);
  // Completeness depends on the reply node alone; a fault shows only in the package's status.
  result_ = package.IsReplyComplete();
}

void KYVDriverSOAPFactory::ReadValue(ValueRequestPackage& package) {
  ValueManagerSOAPEnvelope(*reply_).Read(package.GetReply());
  result_ = package.IsReplyComplete();
}
