// The machine of a wizard test program: a sample machine in a temporary folder on which regsvr32
// registered the servers the wizard and the engine use, and either the real engine or the engine
// double under the engine's class.
#ifndef WIZARD_TESTING_ENGINE_MACHINE_H_
#define WIZARD_TESTING_ENGINE_MACHINE_H_

#include <filesystem>
#include <string>

namespace wizard_testing {

class EngineMachine {
 public:
  enum class Engine { kReal, kDouble };

  // `name` tells the machines of one test program apart.
  EngineMachine(const std::string& name, Engine engine);
  EngineMachine(const EngineMachine&) = delete;
  EngineMachine& operator=(const EngineMachine&) = delete;
  ~EngineMachine();

  // Every server was registered.
  bool IsReady() const { return ready_; }
  const std::filesystem::path& GetFolder() const { return folder_; }
  // Makes this machine the process's machine.
  void MakeCurrent() const;
  // Registers the remote installer's double (see install_double/) in place of the installer.
  bool RegisterInstallDouble() const;
  // Registers the build's server `name` ("KYVMachineLocator").
  bool RegisterComponent(const std::string& name) const;

 private:
  bool Register(const std::string& host_library) const;

  std::filesystem::path folder_;
  bool ready_ = false;
};

}  // namespace wizard_testing

#endif  // WIZARD_TESTING_ENGINE_MACHINE_H_
