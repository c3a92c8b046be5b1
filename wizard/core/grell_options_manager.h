// The wizard's one process-wide options accessor, built on first use, and whether the user has
// agreed to the licence, kept in the registry of the machine.
#ifndef WIZARD_CORE_GRELL_OPTIONS_MANAGER_H_
#define WIZARD_CORE_GRELL_OPTIONS_MANAGER_H_

#include "wizard/core/options_accessor.h"

class GrellOptionsManager : public OptionsAccessor {
 public:
  static GrellOptionsManager& GetInstance();
  // Destroys the accessor; the next GetInstance builds a new one.
  static void ReleaseInstance();

  // True only when "Eula" under HKLM\SOFTWARE\Talvora Systems\Varnell Tan Pro\4.0\Settings is a
  // REG_DWORD other than 0; any failure answers false.
  static bool IsEulaAccepted();
  // Writes "Eula" as REG_DWORD 1 or 0, making the key when needed; a failure is silent.
  static void SetEulaAccepted(bool accepted);
};

#endif  // WIZARD_CORE_GRELL_OPTIONS_MANAGER_H_
