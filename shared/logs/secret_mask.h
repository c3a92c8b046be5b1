// Keeps passwords out of the logs: a line that holds a request or a command line gets the values
// of its password elements and switches replaced by asterisks before it is written.
#ifndef SHARED_LOGS_SECRET_MASK_H_
#define SHARED_LOGS_SECRET_MASK_H_

#include <string>

// The text of every element whose name holds "password" (any case, any prefix), and the value
// after a /PASSWORD, -PASSWORD or lone /S switch, become "********".
std::string MaskSecrets(const std::string& text);

#endif  // SHARED_LOGS_SECRET_MASK_H_
