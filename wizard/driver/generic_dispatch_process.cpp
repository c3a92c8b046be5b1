/*
 * Carries one package through a call of the engine: Initialize checks that the request can go out,
 * Execute sends it and reads the answer, and Finish clears the ready flag. Each step runs the base
 * class's step first.
 */
#include "wizard/driver/generic_dispatch_process.h"

#include <string>

#include "platform/com/bstr.h"
#include "shared/xml/soap_envelope.h"
#include "wizard/driver/kyv_driver_soap_factory.h"

bool GenericDispatchProcess::Initialize() {
  KYVEngineDispatchProcess::Initialize();
  // Replaces whatever the base step left in the flag; without a package it is false.
  initialized_ = GetPackage() && GetPackage()->IsRequestComplete();
  return initialized_;
}

bool GenericDispatchProcess::Execute() {
  KYVEngineDispatchProcess::Execute();
  KYVEngineRequestPackagePtr package = GetPackage();
  if (!package || !GetEngine())
    return false;
  KYVDriverSOAPFactory factory;
  const win::UniqueBstr request(factory.Build(*package).GetXML());
  std::string reply_text;
  if (!GetEngine()->ProcessXML(win::BstrToAnsi(request.Get()).value_or(std::string()), &reply_text))
    return false;
  SOAPEnvelope reply(reply_text);
  if (!reply.IsValid())
    return false;
  return factory.Read(reply, *package);
}

void GenericDispatchProcess::Finish() {
  KYVEngineDispatchProcess::Finish();
  initialized_ = false;
}
