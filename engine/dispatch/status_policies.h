// What a request does to the engine's status before its handler runs (reset policies) and when
// it has run (finish policies).
#ifndef ENGINE_DISPATCH_STATUS_POLICIES_H_
#define ENGINE_DISPATCH_STATUS_POLICIES_H_

class Status;

// Leaves the status as it is.
struct NoResetStatusPolicy {
  static void Apply(Status&) {}
};

// Drops the child status, then resets the status.
struct ResetStatusPolicy {
  static void Apply(Status& status);
};

// Leaves the status as it is.
struct DoNothingSettingFinishedPolicy {
  static void Apply(Status&) {}
};

// Finishes the status and empties its status and label texts.
struct SettingFinishedPolicy {
  static void Apply(Status& status);
};

#endif  // ENGINE_DISPATCH_STATUS_POLICIES_H_
