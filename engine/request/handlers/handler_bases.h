// The two ways the engine's option, log and path requests treat the engine's status: untouched,
// or reset before and finished after the handler. Neither checks the executor.
#ifndef ENGINE_REQUEST_HANDLERS_HANDLER_BASES_H_
#define ENGINE_REQUEST_HANDLERS_HANDLER_BASES_H_

#include "engine/dispatch/check_policies.h"
#include "engine/dispatch/executor_state_process.h"
#include "engine/dispatch/status_policies.h"

using StatusKeepingHandler =
    ExecutorStateProcess<DefaultNoCheckPolicy, NoResetStatusPolicy, DoNothingSettingFinishedPolicy>;
using StatusResettingHandler =
    ExecutorStateProcess<DefaultNoCheckPolicy, ResetStatusPolicy, SettingFinishedPolicy>;

#endif  // ENGINE_REQUEST_HANDLERS_HANDLER_BASES_H_
