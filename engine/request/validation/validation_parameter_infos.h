// The parameters of "Validate" (where to write the validation messages, if anywhere) and of
// "FixValidated" (the user's choice among the messages, read into the engine's message tree).
#ifndef ENGINE_REQUEST_VALIDATION_VALIDATION_PARAMETER_INFOS_H_
#define ENGINE_REQUEST_VALIDATION_VALIDATION_PARAMETER_INFOS_H_

#include <string>

#include "engine/request/parameter_info.h"

class MessageTree;

class ValidateParameterInfo : public ParameterInfo {
 public:
  ValidateParameterInfo() : ParameterInfo(0) {}

  // "Path", read only when it comes next; always written.
  void Serialize(XMLArchive& archive) override;

  const std::string& GetPath() const { return path_; }

 private:
  std::string path_;
};

class FixValidatedParameterInfo : public ParameterInfo {
 public:
  explicit FixValidatedParameterInfo(MessageTree& tree) : ParameterInfo(0), tree_(tree) {}

  // Reading: the tree parameters, then the "Message" items below ParentPath; the groups they name
  // take their Selected flags, and every item below a selected group is selected. A ParentPath
  // that names no group is unreadable. Writing writes nothing.
  void Serialize(XMLArchive& archive) override;

 private:
  MessageTree& tree_;
};

#endif  // ENGINE_REQUEST_VALIDATION_VALIDATION_PARAMETER_INFOS_H_
