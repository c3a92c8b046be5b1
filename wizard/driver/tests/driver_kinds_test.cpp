// The driver kinds on the engine double: their names, their side, and which request names reach
// the engine through each; and the translation of "Error" codes.
#include <functional>
#include <set>

#include "wizard/driver/kyv_destination_driver.h"
#include "wizard/driver/kyv_driver_error.h"
#include "wizard/driver/kyv_source_driver.h"
#include "wizard/driver/tests/driver_fixture.h"

namespace driver_testing {
namespace {

using DriverKindsTest = DoubleEngineTest;
using Methods = std::set<std::string>;

// Every driver's names but the multi-user pair, which waits for something migratable.
const Methods kBase = {
    "StartMigrating",     "Cancel",         "IsConnectionAlive", "GetExpandEnvironmentPath",
    "GetInstallPath",     "SetInstallPath", "Validate",          "GetOption",
    "SetOption",          "Undo",           "SetOptionsFile",    "GetCurrentLogPaths",
    "SetCurrentLogPaths", "GetManifest"};
// The names that tell the kinds apart. None of them is in kBase, so a driver that accepts one must
// have added it itself.
const Methods kKindMethods = {"LoadTemplate",         "SaveTemplate", "LoadKYVFile",
                              "CheckStorageSecurity", "CreateClient", "CreateKYVFile",
                              "CreateServer"};

// `methods` is a copy, so kBase stays as it is; a name in both sets is kept once.
Methods With(Methods methods, const Methods& more) {
  methods.insert(more.begin(), more.end());
  return methods;
}

TEST_F(DriverKindsTest, EachKindHasItsNameSideAndRequests) {
  struct Kind {
    // A factory rather than a driver, so that each driver is created only when its row is tested,
    // with KYVEngineDriverPtr taking it over at once.
    std::function<KYVEngineDriver*()> make;
    std::string name;
    bool source;
    bool destination;
    Methods accepted;
  };
  const Kind kinds[] = {
      {[] { return new KYVEngineDriver(KYVEngineDriver::kDefaultName); }, "DefaultKYVEngineDriver",
       false, false, kBase},
      {[] { return new ApplyKYVFileDriver; }, "ApplyKYVFileDriver", false, true,
       With(kBase, {"LoadTemplate", "SaveTemplate", "LoadKYVFile", "CheckStorageSecurity"})},
      {[] { return new ClientEngineDriver; }, "ClientEngineDriver", false, true,
       With(kBase, {"LoadTemplate", "SaveTemplate", "CreateClient"})},
      {[] { return new CreateKYVFileDriver; }, "CreateKYVFileDriver", true, false,
       With(kBase, {"LoadTemplate", "SaveTemplate", "CreateKYVFile"})},
      {[] { return new ServerEngineDriver; }, "ServerEngineDriver", true, false,
       With(kBase, {"CreateServer"})},
  };
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    KYVEngineDriverPtr driver(kind.make());
    EXPECT_EQ(driver->GetName(), kind.name);
    EXPECT_EQ(driver->IsSourceDriver(), kind.source);
    EXPECT_EQ(driver->IsDestinationDriver(), kind.destination);
    // Each kind is offered all 21 names, so refusals are tested as well: ServerEngineDriver takes
    // the 14 of kBase and CreateServer, and must turn down the other 6. The set hands the names
    // out in alphabetical order, not as listed above.
    for (const std::string& method : With(kBase, kKindMethods))
      EXPECT_EQ(driver->Send(Package(method)), kind.accepted.count(method) == 1) << method;
    // Send's result alone would not show that a refused name stayed away from the engine, so the
    // double's own record is compared too. Being a set, it says nothing of order or repeats.
    Methods reached;
    for (const Received& request : Requests(*driver))
      reached.insert(request.method);
    EXPECT_EQ(reached, kind.accepted);
  }
}

// A code either passes unchanged or becomes -1. From 0 to 13 only 5 and 9 are turned into -1, as
// are 14, just past the range, and the negative -3. A plain TEST will do, since no engine or COM
// is involved.
TEST(ErrorTranslatorTest, OnlyTheCodesTheWizardActsOnPass) {
  const std::pair<std::int32_t, std::int32_t> cases[] = {
      {0, 0}, {1, 1},  {2, 2},   {3, 3},   {4, 4},   {5, -1},  {6, 6},   {7, 7},
      {8, 8}, {9, -1}, {10, 10}, {11, 11}, {12, 12}, {13, 13}, {14, -1}, {-3, -1}};
  for (const auto& [code, translated] : cases)
    EXPECT_EQ(ErrorTranslator().Translate(KYVDriverError(code)), translated) << code;
}

}  // namespace
}  // namespace driver_testing
