// "GetSystemSettings", "GetApplicationSettings" and "GetFavrikSettings" list a settings tree;
// "SetSystemSettings", "SetApplicationSettings" and "SetFavrikSettings" send a selection back,
// also under the name of the Get's response, whose body has the same form. A tree is detected the
// first time it is asked for.
#include <cstdint>

#include "engine/dispatch/request_names.h"
#include "engine/request/tree/detect_script_process.h"
#include "engine/request/tree/tree_request_processes.h"
#include "engine/settings/settings_tree_manager.h"

namespace {

using namespace request_names;

// Joins one of the two tree handlers with one tree kind: Base decides whether the tree is listed
// or taken back, and kKind decides which tree it works on. HandleSetFavrikSettingsProcess, for
// instance, is the Set handler with kFavrik.
template <class Base, std::int32_t kKind>
class SettingsTreeRequest : public Base {
 public:
  SettingsTreeRequest() = default;
  // This constructor alone hands kKind to Base; a default-constructed object gets no kind from
  // here, so an object meant to serve a package must come from Create.
  explicit SettingsTreeRequest(const ProcessPackagePtr& package) : Base(package, kKind) {}
  RegisterableProcess* Create(const ProcessPackagePtr& package) override {
    // Inside the template the bare class name means the same Base and kKind, so each alias creates
    // its own type.
    return new SettingsTreeRequest(package);
  }
};

using HandleGetSystemSettingsProcess =
    SettingsTreeRequest<HandleGetSettingsTreeProcess, SettingsTreeManager::kSystem>;
using HandleGetApplicationSettingsProcess =
    SettingsTreeRequest<HandleGetSettingsTreeProcess, SettingsTreeManager::kApplication>;
using HandleGetFavrikSettingsProcess =
    SettingsTreeRequest<HandleGetSettingsTreeProcess, SettingsTreeManager::kFavrik>;
using HandleSetSystemSettingsProcess =
    SettingsTreeRequest<HandleSetSettingsTreeProcess, SettingsTreeManager::kSystem>;
using HandleSetApplicationSettingsProcess =
    SettingsTreeRequest<HandleSetSettingsTreeProcess, SettingsTreeManager::kApplication>;
using HandleSetFavrikSettingsProcess =
    SettingsTreeRequest<HandleSetSettingsTreeProcess, SettingsTreeManager::kFavrik>;

[[maybe_unused]] const bool registered =
    RegisterRequestHandler<HandleGetSystemSettingsProcess>({kGetSystemSettings}) &&
    RegisterRequestHandler<HandleGetApplicationSettingsProcess>({kGetApplicationSettings}) &&
    RegisterRequestHandler<HandleGetFavrikSettingsProcess>({kGetFavrikSettings}) &&
    RegisterRequestHandler<HandleSetSystemSettingsProcess>(
        {kSetSystemSettings, kGetSystemSettingsResponse}) &&
    RegisterRequestHandler<HandleSetApplicationSettingsProcess>(
        {kSetApplicationSettings, kGetApplicationSettingsResponse}) &&
    RegisterRequestHandler<HandleSetFavrikSettingsProcess>(
        {kSetFavrikSettings, kGetFavrikSettingsResponse});

// The comma operator drops whatever SetDetectionFactory gives and yields true; the constant exists
// to make the call run at static initialization. Being defined after registered in the same file,
// it is initialized after it.
[[maybe_unused]] const bool detection_set =
    (SettingsTreeManager::SetDetectionFactory(&DetectScriptProcess::Make), true);

}  // namespace
