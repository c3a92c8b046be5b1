// The wizard's options accessor. Here: whether the user has agreed to the licence, kept in the
// registry of the machine.
#ifndef WIZARD_CORE_GRELL_OPTIONS_MANAGER_H_
#define WIZARD_CORE_GRELL_OPTIONS_MANAGER_H_

class GrellOptionsManager {
 public:
  // True only when "Eula" under HKLM\SOFTWARE\Talvora Systems\Varnell Tan Pro\4.0\Settings is a
  // REG_DWORD other than 0; any failure answers false.
  static bool IsEulaAccepted();
  // Writes "Eula" as REG_DWORD 1 or 0, making the key when needed; a failure is silent.
  static void SetEulaAccepted(bool accepted);
};

#endif  // WIZARD_CORE_GRELL_OPTIONS_MANAGER_H_
