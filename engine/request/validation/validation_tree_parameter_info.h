// The parameters of "GetValidation": the tree parameters and the validation message tree whose
// items below ParentPath are listed. Reading takes the tree parameters only.
#ifndef ENGINE_REQUEST_VALIDATION_VALIDATION_TREE_PARAMETER_INFO_H_
#define ENGINE_REQUEST_VALIDATION_VALIDATION_TREE_PARAMETER_INFO_H_

#include "engine/request/tree_parameter_info.h"

class MessageNode;
class MessageTree;

class ValidationTreeParameterInfo : public TreeParameterInfo {
 public:
  // The icon kind of the validation messages.
  static constexpr std::int32_t kIconKind = 6;

  ValidationTreeParameterInfo() = default;
  ValidationTreeParameterInfo(const ValidationTreeParameterInfo&) = default;
  ValidationTreeParameterInfo& operator=(const ValidationTreeParameterInfo&) = default;

  // Writing: "ParentPath", then the items of the node it names (nothing more when it names no
  // group, or there is no tree).
  void Serialize(XMLArchive& archive) override;

  // Not owned.
  void SetTree(MessageTree* tree) { tree_ = tree; }
  MessageTree* GetTree() const { return tree_; }

  // The root for an empty ParentPath, else the group it names; null when there is none.
  MessageNode* FindNode() const;

 private:
  MessageTree* tree_ = nullptr;
};

#endif  // ENGINE_REQUEST_VALIDATION_VALIDATION_TREE_PARAMETER_INFO_H_
