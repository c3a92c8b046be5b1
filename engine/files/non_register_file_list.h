// The process-wide names of program files that the registration command must leave unregistered:
// filled from the non-register exclusion list, it only grows. The registration command compares
// the lower-cased last component of a file's path with it.
#ifndef ENGINE_FILES_NON_REGISTER_FILE_LIST_H_
#define ENGINE_FILES_NON_REGISTER_FILE_LIST_H_

#include <string>
#include <vector>

class NonRegisterFileList {
 public:
  // Adds the lower-cased name unless the list holds it.
  static void AddNonRegisteredFile(const std::string& name);
  static bool IsNonRegisteredFile(const std::string& lower_name);
  static const std::vector<std::string>& GetNames();
};

#endif  // ENGINE_FILES_NON_REGISTER_FILE_LIST_H_
