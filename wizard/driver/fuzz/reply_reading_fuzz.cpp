// Reads arbitrary bytes as an engine reply into a package's reply bag, as a driver's transaction
// does: no input may crash or hang the reader.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/xml/tests/xml_parser_registration.h"
#include "shared/values/value_property_manager.h"
#include "wizard/driver/value_manager_soap_envelope.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const xml_testing::XmlParserMachine machine;
  ValueManagerSOAPEnvelope reply(std::string(reinterpret_cast<const char*>(data), size));
  if (!reply.IsValid())
    return 0;
  ValuePropertyManager bag;
  reply.Read(bag);
  return 0;
}
