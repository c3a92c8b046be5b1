// The value package the driver's tests send: any method, complete once it names one, answered
// once the reply says whether it succeeded.
#ifndef WIZARD_DRIVER_TESTS_TEST_PACKAGE_H_
#define WIZARD_DRIVER_TESTS_TEST_PACKAGE_H_

#include <string>

#include "wizard/driver/kyv_engine_request_package.h"

class TestPackage : public ValueRequestPackage {
 public:
  // Without a method name the request has no "Method" and is not complete.
  explicit TestPackage(const std::string& method) {
    if (!method.empty())
      GetRequest().Add(ValueProperty("Method", method, true, true));
  }

  std::string MethodName() const override { return MethodFromRequest(); }
  bool IsRequestComplete() const override { return HasMethod(); }
  bool IsReplyComplete() const override { return HasSuccess(); }
  std::int32_t Status() const override { return StatusFromReply(); }

  void Add(const ValueProperty& property) { GetRequest().Add(property); }
  std::string Reply(const std::string& name) const { return GetReplyText(name); }
};

using TestPackagePtr = ShareableReferenceCounterPtr<TestPackage>;

#endif  // WIZARD_DRIVER_TESTS_TEST_PACKAGE_H_
