// VarnellTanPro: the migration wizard. The command line after the program's name is what the
// start-up configuration reads ("/A file", "/UNDO file", "/SERVER", "/CLIENT", "/DEFERRED").
#include <string>

#include "wizard/core/grell_app.h"

int main(int argc, char** argv) {
  std::string command_line;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (!command_line.empty())
      command_line += ' ';
    command_line += argument.find(' ') == std::string::npos ? argument : '"' + argument + '"';
  }
  CGrellApp app;
  app.InitInstance(command_line);
  return app.ExitInstance();
}
