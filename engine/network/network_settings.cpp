#include "engine/network/network_settings.h"

#include <atomic>

#include "engine/network/network_globals.h"
#include "engine/request/options_manager.h"

namespace {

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

std::int32_t NetworkSettings::GetNetworkVersionBase() const {
  return kNetworkVersionBase;
}

void SetNetworkSettings(const NetworkSettings* settings) {
  installed.store(settings);
  ResetNetworkVersionCache();
}

const NetworkSettings& GetNetworkSettings() {
  static const NetworkSettings engine_settings;
  const NetworkSettings* settings = installed.load();
  return settings ? *settings : engine_settings;
}
