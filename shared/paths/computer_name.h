// The name of the machine this process runs on.
#ifndef SHARED_PATHS_COMPUTER_NAME_H_
#define SHARED_PATHS_COMPUTER_NAME_H_

#include <string>

// Asked first with a 16-byte buffer, then again with the size the system reports; empty when
// the name cannot be read.
std::string GetComputerNameText();

#endif  // SHARED_PATHS_COMPUTER_NAME_H_
