// Numbers of the network layer's texts in the engine's resource library, and their loading.
#ifndef ENGINE_NETWORK_NETWORK_STRINGS_H_
#define ENGINE_NETWORK_NETWORK_STRINGS_H_

#include <string>

#include "platform/win/types.h"

inline constexpr win::UINT kNoConnectionErrorString = 9512;
inline constexpr win::UINT kConnectFailedString = 9513;
inline constexpr win::UINT kIncorrectPasswordString = 9514;
inline constexpr win::UINT kConnectionLostString = 9515;
inline constexpr win::UINT kPasswordRequiredString = 9516;
inline constexpr win::UINT kInvalidVersionString = 9517;
inline constexpr win::UINT kConnectionCanceledString = 9521;
inline constexpr win::UINT kSocketsInitializationFailedString = 9808;

// Text `id` of the current resource module; empty when it has none.
std::string LoadNetworkString(win::UINT id);

#endif  // ENGINE_NETWORK_NETWORK_STRINGS_H_
