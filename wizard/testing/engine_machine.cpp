/*
 * Builds a temporary machine folder, registers the component servers in it by running regsvr32 as
 * a child process, and removes the folder at the end. The constructor gathers the results in
 * ready_, so a test must ask IsReady before relying on the servers. Registration does not make the
 * machine current; that takes MakeCurrent.
 */
#include "wizard/testing/engine_machine.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/machine/machine_root.h"
#include "platform/machine/machine_setup.h"

namespace wizard_testing {

EngineMachine::EngineMachine(const std::string& name, Engine engine)
    : folder_(std::filesystem::temp_directory_path() /
              ("vrnl-wizard-" + name + "-" + std::to_string(::getpid()))) {
  // The process number in the name can recur, so a folder left by an earlier run is cleared first.
  std::filesystem::remove_all(folder_);
  machine::MachineTraits traits;
  traits.computer = "SOURCE-PC";
  machine::CreateMachine(folder_, traits);
  ready_ = true;
  // After the first failure the && skips the remaining registrations.
  for (const char* server :
       {"VrnlXmlParser", "KYVScript", "TalvoraStatusImpl", "KYVShortcutMap", "KYVSecurity",
        "KYVXMLAccess", "TalvoraXMLBufferImpl", "TalvoraControls"})
    ready_ = ready_ && Register(std::string(VRNL_COMPONENTS_DIR "/") + server + ".so");
  ready_ = ready_ && Register(engine == Engine::kReal ? VRNL_COMPONENTS_DIR "/KYVEngineImpl.so"
                                                      : VRNL_ENGINE_DOUBLE);
}

EngineMachine::~EngineMachine() {
  std::error_code ignored;
  // The error code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(folder_, ignored);
}

void EngineMachine::MakeCurrent() const {
  machine::SetCurrentRoot(folder_);
}

bool EngineMachine::RegisterInstallDouble() const {
  return Register(VRNL_INSTALL_DOUBLE);
}

bool EngineMachine::RegisterComponent(const std::string& name) const {
  return Register(std::string(VRNL_COMPONENTS_DIR "/") + name + ".so");
}

bool EngineMachine::Register(const std::string& host_library) const {
  // The variable names the machine for the child process alone.
  const std::string command = "VRNL_MACHINE='" + folder_.string() +
                              "' '" VRNL_REGSVR32 "' /s 'Z:" + host_library + "' > /dev/null 2>&1";
  const int status = std::system(command.c_str());
  // A child ended by a signal counts as a failure, like a nonzero exit code.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace wizard_testing
