// The check policies over the executor's states, and what requests do to the engine's status and
// executor while work runs on it.
#include <gtest/gtest.h>

#include <string>

#include "engine/module/tests/engine_client.h"
#include "engine/module/tests/handlers/test_requests.h"

namespace engine_client {
namespace {

using ExecutorPoliciesTest = EngineClientTest;

struct ExecutorState {
  bool exists;
  bool migratable;
  bool client;
  bool multi_user;
  bool migrating;
};

void SetExecutor(IKYVEngine* engine, const ExecutorState& state) {
  Reply reply = EngineClientTest::Ask(
      engine,
      Request(test_requests::kSetExecutor, BooleanElement("Exists", state.exists) +
                                               BooleanElement("Migratable", state.migratable) +
                                               BooleanElement("Client", state.client) +
                                               BooleanElement("MultiUser", state.multi_user) +
                                               BooleanElement("Migrating", state.migrating)));
  ASSERT_FALSE(reply.IsFault());
}

// "" when the request ran, else the fault code.
std::string Outcome(IKYVEngine* engine, const char* method, bool readable = true) {
  Reply reply =
      EngineClientTest::Ask(engine, Request(method, readable ? "<Value>1</Value>" : "<Other/>"));
  if (reply.IsFault())
    return reply.FaultCode();
  EXPECT_EQ(reply.Value("Ran"), "true") << method;
  return std::string();
}

TEST_F(ExecutorPoliciesTest, EachPolicyRunsOrRefusesInEachExecutorState) {
  const char* const methods[] = {
      test_requests::kDefaultNoCheck,        test_requests::kNoMigrating,
      test_requests::kMigratableClient,      test_requests::kMigratableNotServer,
      test_requests::kMustBeMultiUserClient, test_requests::kValidAndNotMigrating};
  struct Case {
    const char* state_name;
    ExecutorState state;
    // Per method above: "" ran, else the fault code.
    const char* outcomes[6];
  };
  const Case cases[] = {
      {"no executor",
       {false, false, false, false, false},
       {"", "", "5023", "5023", "5023", "5023"}},
      {"not migratable", {true, false, true, false, false}, {"", "", "5023", "5023", "5023", ""}},
      {"not migratable, migrating",
       {true, false, true, false, true},
       {"", "170", "5023", "5023", "170", "5023"}},
      {"client", {true, true, true, false, false}, {"", "", "", "", "5023", ""}},
      {"client, migrating",
       {true, true, true, false, true},
       {"", "170", "170", "170", "170", "5023"}},
      {"server side", {true, true, false, false, false}, {"", "", "5023", "", "5023", ""}},
      {"server side, migrating",
       {true, true, false, false, true},
       {"", "170", "5023", "170", "170", "5023"}},
      {"multi-user client", {true, true, true, true, false}, {"", "", "", "", "", ""}},
      {"multi-user server side",
       {true, true, false, true, false},
       {"", "", "5023", "", "5023", ""}},
  };
  win::ComPtr<IKYVEngine> engine = CreateEngine();
  for (const Case& c : cases) {
    SetExecutor(engine.Get(), c.state);
    for (int i = 0; i < 6; ++i)
      EXPECT_EQ(Outcome(engine.Get(), methods[i]), c.outcomes[i])
          << c.state_name << ", " << methods[i];
    // Parameters that cannot be read are refused first, whatever the state.
    for (const char* method : methods)
      EXPECT_EQ(Outcome(engine.Get(), method, false), "87") << c.state_name << ", " << method;
  }
}

TEST_F(ExecutorPoliciesTest, ARefusalLeavesTheStatusCancelledWithItsError) {
  win::ComPtr<IKYVEngine> engine = CreateEngine();
  SetExecutor(engine.Get(), {true, true, false, false, false});
  // An error of an earlier refusal does not hide the one of this refusal.
  EXPECT_EQ(Outcome(engine.Get(), test_requests::kMigratableClient, false), "87");
  EXPECT_EQ(Outcome(engine.Get(), test_requests::kMigratableClient), "5023");
  win::ComPtr<ITalvoraStatus> status = StatusObjectOf(engine.Get());
  EXPECT_EQ(Read(status.Get(), &ITalvoraStatus::get_Cancelled), 1);
  EXPECT_EQ(Read(status.Get(), &ITalvoraStatus::get_ErrorCode), 5023);
  // The error left by the refusal is no failure of the next request.
  EXPECT_EQ(Outcome(engine.Get(), test_requests::kDefaultNoCheck), "");
  EXPECT_EQ(Read(status.Get(), &ITalvoraStatus::get_Cancelled), 1);
}

// While a migration runs the engine's status is the migration's: a refused request is answered
// with its fault and leaves that status as it was.
TEST_F(ExecutorPoliciesTest, ARefusalLeavesTheStatusOfARunningMigration) {
  win::ComPtr<IKYVEngine> engine = CreateEngine();
  SetExecutor(engine.Get(), {true, true, true, false, true});
  EXPECT_EQ(Outcome(engine.Get(), test_requests::kValidAndNotMigrating, false), "87");
  EXPECT_EQ(Outcome(engine.Get(), test_requests::kValidAndNotMigrating), "5023");
  EXPECT_EQ(Outcome(engine.Get(), test_requests::kNoMigrating), "170");
  win::ComPtr<ITalvoraStatus> status = StatusObjectOf(engine.Get());
  EXPECT_EQ(Read(status.Get(), &ITalvoraStatus::get_Cancelled), 0);
  EXPECT_EQ(Read(status.Get(), &ITalvoraStatus::get_ErrorCode), 0);
}

// A request that may run beside a migration leaves the migration's status alone: the user's
// cancel stays, and the status is not finished under the running migration.
TEST_F(ExecutorPoliciesTest, AResettingRequestLeavesTheStatusOfARunningMigration) {
  struct Case {
    bool migrating;
    win::LONG cancelled_after;
    win::LONG finished_after;
  };
  for (const Case& c : {Case{true, 1, 0}, Case{false, 0, 1}}) {
    win::ComPtr<IKYVEngine> engine = CreateEngine();
    SetExecutor(engine.Get(), {true, true, true, false, c.migrating});
    win::ComPtr<ITalvoraStatus> status = StatusObjectOf(engine.Get());
    status->put_Finished(0);
    status->put_Cancelled(1);
    EXPECT_FALSE(Ask(engine.Get(), Request(test_requests::kResetStatus)).IsFault());
    EXPECT_EQ(Read(status.Get(), &ITalvoraStatus::get_Cancelled), c.cancelled_after) << c.migrating;
    EXPECT_EQ(Read(status.Get(), &ITalvoraStatus::get_Finished), c.finished_after) << c.migrating;
  }
}

// The executor is deleted only once the work that runs on it has ended.
TEST_F(ExecutorPoliciesTest, ReplacingTheExecutorWaitsForTheWorkOnIt) {
  for (const bool work_runs : {true, false}) {
    win::ComPtr<IKYVEngine> engine = CreateEngine();
    SetExecutor(engine.Get(), {true, true, true, false, false});
    if (work_runs) {
      EXPECT_FALSE(Ask(engine.Get(), Request(test_requests::kUseExecutor)).IsFault());
    }
    Reply reply = Ask(engine.Get(), Request(test_requests::kChangeExecutor));
    ASSERT_FALSE(reply.IsFault()) << work_runs;
    EXPECT_EQ(reply.Value("DeletedWhileInUse"), "false") << work_runs;
  }
}

}  // namespace
}  // namespace engine_client
