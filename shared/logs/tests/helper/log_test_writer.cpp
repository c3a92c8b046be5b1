// Writes lines into a debug log file, as another process of the machine would:
//   log_test_writer PATH COUNT TAG    writes "TAG n" for n = 0 .. COUNT-1 at level 1, then closes
#include <cstdlib>
#include <string>

#include "shared/logs/file_log.h"

int main(int argc, char** argv) {
  if (argc != 4)
    return 2;
  FileLog log;
  log.SetPath(argv[1]);
  const int count = std::atoi(argv[2]);
  for (int i = 0; i < count; ++i) {
    if (!log.Write(std::string(argv[3]) + " " + std::to_string(i), 1))
      return 1;
  }
  log.Close();
  return 0;
}
