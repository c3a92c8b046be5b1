// The requests that the engine built for the tests answers besides its own, shared by the test
// handlers inside that engine and the test client.
#ifndef ENGINE_MODULE_TESTS_HANDLERS_TEST_REQUESTS_H_
#define ENGINE_MODULE_TESTS_HANDLERS_TEST_REQUESTS_H_

namespace test_requests {

// Answer "OnCallingThread": whether Execute ran on the thread that called ProcessXML.
inline constexpr char kRunAtOnce[] = "TestRunAtOnce";
inline constexpr char kRunQueued[] = "TestRunQueued";
// Responds twice; the status text tells the result of the second response ("1" or "0").
inline constexpr char kRespondTwice[] = "TestRespondTwice";
// Cancels the status with error 5, then responds without a fault of its own.
inline constexpr char kFailThroughStatus[] = "TestFailThroughStatus";
// Responds with parameters that cannot be written.
inline constexpr char kUnwritableReply[] = "TestUnwritableReply";
// Replaces the executor: elements "Exists", "Migratable", "Client", "MultiUser", "Migrating"
// (booleans).
inline constexpr char kSetExecutor[] = "TestSetExecutor";
// Answers at once, then uses the executor on the runner until the status is cancelled; then the
// status is finished.
inline constexpr char kUseExecutor[] = "TestUseExecutor";
// Replaces the executor as the executor-changing requests do; answers "DeletedWhileInUse".
inline constexpr char kChangeExecutor[] = "TestChangeExecutor";
// No check, reset and finish of the status; answers nothing.
inline constexpr char kResetStatus[] = "TestResetStatus";
// Connects a pair of connections, then loses it.
inline constexpr char kConnectAndLose[] = "TestConnectAndLose";
// Adds an item to a settings tree of the executor, marking the tree built: elements "Kind"
// (integer), "Path" (the item's path below the root) and "Enabled" (boolean).
inline constexpr char kAddSetting[] = "TestAddSetting";
// Adds the selected file-tree filter "Add" when given, then answers the match of every selected
// filter as "Filter" elements.
inline constexpr char kSelectedFilters[] = "TestSelectedFilters";
// Forgets what the engine reads once per run ("Allow Multiple Undo"), as a new run would.
inline constexpr char kNewEngineRun[] = "TestNewEngineRun";
// Records the options "Option" (settings paths) into a new undo file at "Path", as an apply does.
inline constexpr char kRecordUndo[] = "TestRecordUndo";
// Holds the executor's filter search at its first found file: element "Action" is "Hold" (the
// next search will stop there until released or the engine's status is cancelled), "AwaitHeld"
// (waits up to 20 seconds until a search stopped, answering "Held") or "Release" (lets it go on
// and holds no more).
inline constexpr char kHoldFilterSearch[] = "TestHoldFilterSearch";

// One request per check policy; each reads the required element "Value" before its check.
inline constexpr char kDefaultNoCheck[] = "TestDefaultNoCheck";
inline constexpr char kNoMigrating[] = "TestNoMigrating";
inline constexpr char kMigratableClient[] = "TestMigratableClient";
inline constexpr char kMigratableNotServer[] = "TestMigratableNotServer";
inline constexpr char kMustBeMultiUserClient[] = "TestMustBeMultiUserClient";
inline constexpr char kValidAndNotMigrating[] = "TestValidAndNotMigrating";

}  // namespace test_requests

#endif  // ENGINE_MODULE_TESTS_HANDLERS_TEST_REQUESTS_H_
