/*
 * Supplies the network layer's ports, waiting times and version base from the engine's options,
 * unless a component has installed settings of its own. The getters read the options on each call,
 * so a changed option counts from the next call.
 */
#include "engine/network/network_settings.h"

#include <atomic>

#include "engine/network/network_globals.h"
#include "engine/request/option_names.h"
#include "engine/request/options_manager.h"

namespace {

constexpr int kDefaultHandshakeTimeoutMs = 30000;
constexpr int kDefaultPeerReplyTimeoutMs = 120000;

std::atomic<const NetworkSettings*> installed{nullptr};

}  // namespace

int NetworkSettings::GetUdpPort() const {
  OptionsManager* options = OptionsManager::GetInstance();
  return options ? options->GetIntOption("UDP Port") : 0;
}

int NetworkSettings::GetTcpPort() const {
  OptionsManager* options = OptionsManager::GetInstance();
  return options ? options->GetIntOption("TCP Port") : 0;
}

int NetworkSettings::GetHandshakeTimeout() const {
  OptionsManager* options = OptionsManager::GetInstance();
  const int timeout = options ? options->GetIntOption(option_names::kHandshakeTimeout) : 0;
  // Zero and negative values count as not set: -5 gives 30000, while 1500 stays 1500.
  return timeout > 0 ? timeout : kDefaultHandshakeTimeoutMs;
}

int NetworkSettings::GetPeerReplyTimeout() const {
  OptionsManager* options = OptionsManager::GetInstance();
  const int timeout = options ? options->GetIntOption(option_names::kPeerReplyTimeout) : 0;
  return timeout > 0 ? timeout : kDefaultPeerReplyTimeoutMs;
}

std::int32_t NetworkSettings::GetNetworkVersionBase() const {
  return kNetworkVersionBase;
}

void SetNetworkSettings(const NetworkSettings* settings) {
  // The settings are stored before the cache is dropped; in the other order a version computed in
  // between could stay cached from the old settings.
  installed.store(settings);
  ResetNetworkVersionCache();
}

const NetworkSettings& GetNetworkSettings() {
  static const NetworkSettings engine_settings;
  const NetworkSettings* settings = installed.load();
  return settings ? *settings : engine_settings;
}
