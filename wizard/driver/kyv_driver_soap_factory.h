// The transaction factory: builds the request envelope of a package and reads a reply envelope
// back into it, by visiting the package so that each kind is written and read its own way.
#ifndef WIZARD_DRIVER_KYV_DRIVER_SOAP_FACTORY_H_
#define WIZARD_DRIVER_KYV_DRIVER_SOAP_FACTORY_H_

#include <cstdint>
#include <memory>

#include "wizard/driver/kyv_engine_request_package.h"

class SOAPEnvelope;

// Dispatches the visits by mode: building a request, reading a reply, or nothing when idle.
class TransactionFactory : public KYVEngineRequestVisitor {
 public:
  enum Mode : std::int32_t { kIdle = 0, kBuilding = 1, kReading = 2 };

  void Visit(XMLDOMNodeRequestPackage& package) override;
  void Visit(ValueRequestPackage& package) override;

 protected:
  virtual void BuildNode(XMLDOMNodeRequestPackage& package) = 0;
  virtual void BuildValue(ValueRequestPackage& package) = 0;
  virtual void ReadNode(XMLDOMNodeRequestPackage& package) = 0;
  virtual void ReadValue(ValueRequestPackage& package) = 0;

  Mode mode_ = kIdle;
};

class KYVDriverSOAPFactory : public TransactionFactory {
 public:
  KYVDriverSOAPFactory();
  ~KYVDriverSOAPFactory() override;

  // The request envelope of the package (marked sent); the factory keeps it until the next build.
  SOAPEnvelope& Build(KYVEngineRequestPackage& package);
  // Reads the reply into the package; the package's IsReplyComplete afterwards.
  bool Read(SOAPEnvelope& reply, KYVEngineRequestPackage& package);

 protected:
  void BuildNode(XMLDOMNodeRequestPackage& package) override;
  void BuildValue(ValueRequestPackage& package) override;
  void ReadNode(XMLDOMNodeRequestPackage& package) override;
  void ReadValue(ValueRequestPackage& package) override;

 private:
  std::unique_ptr<SOAPEnvelope> built_;
  SOAPEnvelope* reply_ = nullptr;
  bool result_ = false;
};

#endif  // WIZARD_DRIVER_KYV_DRIVER_SOAP_FACTORY_H_
