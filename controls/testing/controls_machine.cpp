/*
 * Builds a throwaway machine folder, makes it the current root and registers the servers on it one
 * by one through a regsvr32 subprocess; destruction removes the folder.
 */
#include "controls/testing/controls_machine.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/machine/machine_root.h"
#include "platform/machine/machine_setup.h"

ControlsMachine::ControlsMachine(const std::string& name)
    : folder_(std::filesystem::temp_directory_path() /
              ("vrnl-controls-" + name + "-" + std::to_string(::getpid()))) {
  std::filesystem::remove_all(folder_);
  machine::CreateMachine(folder_, machine::MachineTraits{});
  machine::SetCurrentRoot(folder_);
  ready_ = true;
  // After the first failure, && skips the remaining registrations.
  for (const char* server : {"VrnlXmlParser", "TalvoraXMLBufferImpl", "TalvoraControls"})
    ready_ = ready_ && Register(std::string(VRNL_COMPONENTS_DIR "/") + server + ".so");
}

ControlsMachine::~ControlsMachine() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

bool ControlsMachine::Register(const std::string& library) const {
  const std::string command = "VRNL_MACHINE='" + folder_.string() +
                              "' '" VRNL_REGSVR32 "' /s 'Z:" + library + "' > /dev/null 2>&1";
  // std::system gives a wait status, so the exit code counts only after a normal exit.
  const int status = std::system(command.c_str());
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
