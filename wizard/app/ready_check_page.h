// Pages whose readiness is one test of the "Configuration" property (the flow the method page or
// the command line started), compared exactly, case included.
#ifndef WIZARD_APP_READY_CHECK_PAGE_H_
#define WIZARD_APP_READY_CHECK_PAGE_H_

#include <string>

#include "wizard/app/grell_page.h"

class ValuePropertyManager;

// The wizard's shared bag holds "Configuration" with one of `values`.
bool ConfigurationIsOneOf(std::initializer_list<const char*> values);

struct ClientIsReady {
  static bool Test() { return ConfigurationIsOneOf({"Client"}); }
};
struct ServerIsReady {
  static bool Test() { return ConfigurationIsOneOf({"Server"}); }
};
struct DeferredIsReady {
  static bool Test() { return ConfigurationIsOneOf({"Deferred"}); }
};
struct ClientDeferredIsReady {
  static bool Test() { return ConfigurationIsOneOf({"Client", "Deferred"}); }
};
struct MigratableIsReady {
  static bool Test() { return ConfigurationIsOneOf({"Client", "Deferred", "Apply"}); }
};

template <class Predicate>
class ReadyCheckPage : public GrellPage {
 public:
  using GrellPage::GrellPage;

  bool IsReady() override { return Predicate::Test(); }
};

#endif  // WIZARD_APP_READY_CHECK_PAGE_H_
