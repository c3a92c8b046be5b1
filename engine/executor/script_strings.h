// Numbers of the engine texts that script runs write.
#ifndef ENGINE_EXECUTOR_SCRIPT_STRINGS_H_
#define ENGINE_EXECUTOR_SCRIPT_STRINGS_H_

#include <cstdint>

#include "platform/win/types.h"

inline constexpr win::UINT kGeneralExceptionsString = 9538;
inline constexpr win::UINT kDetectionErrorString = 9539;
inline constexpr win::UINT kScriptNotFoundString = 9540;
inline constexpr win::UINT kScriptComponentMissingString = 9541;
inline constexpr win::UINT kHadSyntaxErrorsString = 9544;
inline constexpr win::UINT kDetectingString = 9605;
inline constexpr win::UINT kGeneralErrorsString = 9606;
inline constexpr win::UINT kRuntimeErrorString = 9545;

// The text of a script error code of the script engine.
inline win::UINT ScriptErrorStringId(std::int32_t code) {
  if (code >= 0 && code <= 9)
    return 9546 + static_cast<win::UINT>(code);
  switch (code) {
    case 10:
      return 9821;
    case 11:
      return 9823;
    case 12:
      return 9822;
    default:
      return 9556;
  }
}

#endif  // ENGINE_EXECUTOR_SCRIPT_STRINGS_H_
