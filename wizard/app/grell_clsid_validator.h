// The fourteen COM classes the wizard cannot run without; only their creation is tried.
#ifndef WIZARD_APP_GRELL_CLSID_VALIDATOR_H_
#define WIZARD_APP_GRELL_CLSID_VALIDATOR_H_

#include "shared/errors/clsid_validator.h"

class GrellCLSIDValidator : public CLSIDValidator {
 public:
  GrellCLSIDValidator();
};

#endif  // WIZARD_APP_GRELL_CLSID_VALIDATOR_H_
