#include "script/nodes/node_factory.h"

#include <map>

#include "script/nodes/node.h"

namespace script {
namespace {

struct Registration {
  NodeCreator create;
  uint16_t schema;
  uint16_t highest_schema;
};

using Registry = std::multimap<std::string, Registration, std::less<>>;

Registry& RawRegistry() {
  static Registry registry;
  return registry;
}

// The registry with every node class in it; filled on first use.
const Registry& GetRegistry() {
  static const bool filled = (RegisterNodeClasses(), true);
  (void)filled;
  return RawRegistry();
}

}  // namespace

void NodeFactory::Register(const std::string& class_name, uint16_t schema, NodeCreator create) {
  Registry& registry = RawRegistry();
  auto first = registry.find(class_name);
  if (first != registry.end() && schema > first->second.highest_schema)
    first->second.highest_schema = schema;
  registry.emplace(class_name, Registration{create, schema, schema});
}

bool NodeFactory::IsRegistered(std::string_view class_name) {
  return GetRegistry().find(class_name) != GetRegistry().end();
}

std::vector<std::string> NodeFactory::GetClassNames() {
  std::vector<std::string> names;
  for (const auto& [name, registration] : GetRegistry()) {
    if (names.empty() || names.back() != name)
      names.push_back(name);
  }
  return names;
}

std::unique_ptr<Node> NodeFactory::Create(std::string_view class_name) {
  auto it = GetRegistry().find(class_name);
  return it == GetRegistry().end() ? nullptr : it->second.create();
}

void NodeFactory::WriteObject(ScriptArchive& archive, Node* node) {
  if (!node) {
    archive.WriteUInt16(kNullTag);
    return;
  }
  const std::string_view name = node->GetClassName();
  auto& written = archive.GetWrittenClasses();
  auto known = written.find(name);
  if (known == written.end()) {
    if (written.size() > kMaxClassIndex)
      throw ArchiveException(ArchiveException::kDiskFull, &archive);
    written.emplace(std::string(name), static_cast<uint16_t>(written.size()));
    archive.WriteUInt16(kNewClassTag);
    archive.WriteString(name);
  } else {
    archive.WriteUInt16(known->second);
  }
  auto registration = GetRegistry().find(name);
  if (registration == GetRegistry().end())
    throw ArchiveException(ArchiveException::kUnknownClass, &archive);
  archive.WriteUInt16(registration->second.highest_schema);
  node->Serialize(archive);
}

std::unique_ptr<Node> NodeFactory::ReadObject(ScriptArchive& archive) {
  // A damaged or hostile file must not nest deeper than the stack allows.
  thread_local int nesting = 0;
  struct NestingScope {
    NestingScope() { ++nesting; }
    ~NestingScope() { --nesting; }
  } scope;
  if (nesting > kMaxNesting)
    throw ArchiveException(ArchiveException::kBadFormat, &archive);
  const uint16_t tag = archive.ReadUInt16();
  if (tag == kNullTag)
    return nullptr;
  auto& classes = archive.GetReadClasses();
  size_t index = tag;
  if (tag == kNewClassTag) {
    const std::string name = archive.ReadString();
    auto [first, last] = GetRegistry().equal_range(name);
    if (first == last)
      throw ArchiveException(ArchiveException::kUnknownClass, &archive);
    index = classes.size();
    classes.push_back(first->second.create);
    const uint16_t schema = archive.ReadUInt16();
    bool known_schema = false;
    for (auto it = first; it != last; ++it)
      known_schema = known_schema || it->second.schema == schema;
    if (!known_schema)
      throw ArchiveException(ArchiveException::kBadFormat, &archive);
    archive.SetCurrentSchema(schema);
  } else {
    if (index >= classes.size())
      throw ArchiveException(ArchiveException::kUnknownClass, &archive);
    archive.SetCurrentSchema(archive.ReadUInt16());
  }
  std::unique_ptr<Node> node = classes[index]();
  node->Serialize(archive);
  return node;
}

}  // namespace script
