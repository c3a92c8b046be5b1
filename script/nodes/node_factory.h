// The process-wide registry of node classes by name, and the class references that precede
// every node in a compiled script.
#ifndef SCRIPT_NODES_NODE_FACTORY_H_
#define SCRIPT_NODES_NODE_FACTORY_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "script/script_archive.h"

namespace script {

class Node;

class NodeFactory {
 public:
  static constexpr uint16_t kNullTag = 0xFFFE;
  static constexpr uint16_t kNewClassTag = 0xFFFF;
  static constexpr uint16_t kMaxClassIndex = 0xFFFD;
  // Deepest nesting of node objects read; the parser builds no deeper trees.
  static constexpr int kMaxNesting = 1000;

  // Adds a registration; the first registration of a name keeps the highest schema.
  static void Register(const std::string& class_name, uint16_t schema, NodeCreator create);
  static bool IsRegistered(std::string_view class_name);
  // Every registered name, sorted.
  static std::vector<std::string> GetClassNames();
  // A new empty node of the class; null when it is not registered.
  static std::unique_ptr<Node> Create(std::string_view class_name);

  // Throws ArchiveException: 4 too many classes in one chunk, 7 an unregistered class.
  static void WriteObject(ScriptArchive& archive, Node* node);
  // Throws ArchiveException: 7 an unregistered class or an index never introduced, 8 a schema
  // no registration has or nesting deeper than kMaxNesting. Nothing is created before the reference
  // is known to be good.
  static std::unique_ptr<Node> ReadObject(ScriptArchive& archive);
};

// Registers every node class of the language; called once when the registry is made.
void RegisterNodeClasses();

template <class T>
std::unique_ptr<Node> CreateNode() {
  return std::make_unique<T>();
}

template <class T>
void RegisterNodeClass() {
  NodeFactory::Register(T::kClassName, 0, &CreateNode<T>);
}

}  // namespace script

#endif  // SCRIPT_NODES_NODE_FACTORY_H_
