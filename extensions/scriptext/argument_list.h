// Arguments packed into the one text of a script function, separated by ";".
#ifndef EXTENSIONS_SCRIPTEXT_ARGUMENT_LIST_H_
#define EXTENSIONS_SCRIPTEXT_ARGUMENT_LIST_H_

#include <string>
#include <vector>

namespace extension {

// Always `count` parts: missing ones are empty, the last keeps any further ";". Two ";" in a row
// leave an empty part between them, so "source;;FALSE" has an empty destination.
std::vector<std::string> SplitArguments(const char* text, size_t count);

}  // namespace extension

#endif  // EXTENSIONS_SCRIPTEXT_ARGUMENT_LIST_H_
