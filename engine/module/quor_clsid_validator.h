// The COM classes the engine needs before it starts: the script engine, the status object, the
// XML DOM document, the three shortcut-map classes and the script checksum. Two optional classes
// (the guided-migration script generator and the account profile) are tried as well.
#ifndef ENGINE_MODULE_QUOR_CLSID_VALIDATOR_H_
#define ENGINE_MODULE_QUOR_CLSID_VALIDATOR_H_

#include "shared/errors/clsid_validator.h"

class QuorCLSIDValidator : public CLSIDValidator {
 public:
  QuorCLSIDValidator();

  // True when every required class can be created in process.
  bool RequiredClassesPresent() const { return Validate() != kRequiredMissing; }
};

#endif  // ENGINE_MODULE_QUOR_CLSID_VALIDATOR_H_
