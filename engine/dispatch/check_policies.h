// Whether the engine's executor is in a state in which a request may run. Each Check answers
// true to let the request run; on refusal it has answered the request with the fault of its
// reason: 170 (ERROR_BUSY) while a migration runs, 5023 (ERROR_INVALID_STATE) when the executor
// is missing or of the wrong kind.
#ifndef ENGINE_DISPATCH_CHECK_POLICIES_H_
#define ENGINE_DISPATCH_CHECK_POLICIES_H_

class ProcessPackage;

// Every state.
struct DefaultNoCheckPolicy {
  static bool Check(ProcessPackage& package);
};

// No executor, or one that is not migrating.
struct NoMigratingPolicy {
  static bool Check(ProcessPackage& package);
};

// A migratable executor on the client (destination) side, not migrating.
struct MigratableClientPolicy {
  static bool Check(ProcessPackage& package);
};

// A migratable executor, not migrating.
struct MigratableNotServerPolicy {
  static bool Check(ProcessPackage& package);
};

// A migratable multi-user executor on the client side, not migrating.
struct MustBeMultiUserClientPolicy {
  static bool Check(ProcessPackage& package);
};

// An executor, not migrating.
struct ValidAndNotMigratingPolicy {
  static bool Check(ProcessPackage& package);
};

#endif  // ENGINE_DISPATCH_CHECK_POLICIES_H_
