// The "Error" codes that failed requests leave in a driver's property bag, and the translation
// into the codes the wizard acts on.
#ifndef WIZARD_DRIVER_KYV_DRIVER_ERROR_H_
#define WIZARD_DRIVER_KYV_DRIVER_ERROR_H_

#include <cstdint>

class KYVDriverError {
 public:
  KYVDriverError() = default;
  KYVDriverError(std::int32_t code) : code_(code) {}
  virtual ~KYVDriverError() = default;

  std::int32_t GetCode() const { return code_; }

 private:
  std::int32_t code_ = 0;
};

class ErrorTranslator {
 public:
  virtual ~ErrorTranslator() = default;

  // The codes the wizard acts on pass unchanged; every other code, 5 and 9 included, gives -1.
  std::int32_t Translate(const KYVDriverError& error) const;
};

#endif  // WIZARD_DRIVER_KYV_DRIVER_ERROR_H_
