// ControlsMachine: a sample machine in a temporary folder on which regsvr32 registered the
// controls library and the servers it uses (the XML parser and the reply buffer), made the
// process's machine for its lifetime.
#ifndef CONTROLS_TESTING_CONTROLS_MACHINE_H_
#define CONTROLS_TESTING_CONTROLS_MACHINE_H_

#include <filesystem>
#include <string>

class ControlsMachine {
 public:
  // `name` tells the machines of one test program apart.
  explicit ControlsMachine(const std::string& name);
  ControlsMachine(const ControlsMachine&) = delete;
  ControlsMachine& operator=(const ControlsMachine&) = delete;
  ~ControlsMachine();

  // Every server was registered.
  bool IsReady() const { return ready_; }

 private:
  bool Register(const std::string& library) const;

  std::filesystem::path folder_;
  bool ready_ = false;
};

#endif  // CONTROLS_TESTING_CONTROLS_MACHINE_H_
