// Checks at start-up that the COM classes the system needs can be created.
#ifndef SHARED_ERRORS_CLSID_VALIDATOR_H_
#define SHARED_ERRORS_CLSID_VALIDATOR_H_

#include "platform/com/guid.h"

class CLSIDValidator {
 public:
  static constexpr int kRequiredMissing = 0;
  static constexpr int kOptionalMissing = 1;
  static constexpr int kAllPresent = 2;

  // Class lists end with a null pointer; an interface list runs parallel to its class list (a
  // null list or entry: only the class is created). Any list may be null.
  CLSIDValidator(const win::CLSID* const* required_classes,
                 const win::CLSID* const* optional_classes,
                 const win::IID* const* required_interfaces = nullptr,
                 const win::IID* const* optional_interfaces = nullptr);
  virtual ~CLSIDValidator() = default;

  // 0 when a required class is missing, 1 when only an optional one is, 2 when all are there.
  int Validate() const;

 private:
  const win::CLSID* const* required_classes_;
  const win::IID* const* required_interfaces_;
  const win::CLSID* const* optional_classes_;
  const win::IID* const* optional_interfaces_;
};

#endif  // SHARED_ERRORS_CLSID_VALIDATOR_H_
