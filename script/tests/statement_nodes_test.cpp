#include "script/nodes/statement_nodes.h"

#include <gtest/gtest.h>

#include "script/nodes/constant_nodes.h"
#include "script/nodes/enumeration_nodes.h"
#include "script/nodes/node_factory.h"
#include "script/nodes/path_nodes.h"
#include "script/tests/node_builders.h"
#include "script/tests/script_test_support.h"

namespace script {
namespace {

using namespace build;

NodePtr Statement(const char* name, std::vector<NodePtr> operands) {
  return StatementNode::Make(name, std::move(operands));
}

template <class... Nodes>
std::vector<NodePtr> Operands(Nodes... nodes) {
  std::vector<NodePtr> operands;
  (operands.push_back(std::move(nodes)), ...);
  return operands;
}

NodePtr Option(const std::string& name) {
  return Statement("OptionNode", Operands(Str(name), Str("Store"), Str("Apply"), nullptr));
}

TEST(StatementNodesTest, OptionPassReportsOnlyNamedOptionsAndSkipsDelimiters) {
  TestContext context;
  NodePtr detection =
      Seq(Option("Outlook"), Option(""), Option(" \t\\"), Option("\\\t"),
          Statement("DocumentExtensionNode", Operands(Str("Word"), Str("doc"))),
          Statement("DocumentExtensionNode", Operands(Str("Word"), Str(""))),
          Statement("DocumentExtensionNode", Operands(Str(" "), Str("xls"))),
          // Visited operand of a statement: reported. Delimiters of a mapped store: not visited.
          Statement("StoreKeyNode", Operands(Option("InsideOperand"))),
          Statement("StoreMappedKeyNode", Operands(Str("k"), Option("InDelimiters"))),
          Statement("StoreMappedValueNode", Operands(Str("k"), Str("v"), Option("InDelimiter"))),
          If(Bool(false), Option("InIf")), Execute("not evaluated"));
  detection->CollectOptions(context);
  EXPECT_EQ(context.executor.Requests(),
            (std::vector<std::string>{"Option(Outlook, Store, Apply, )", "DocExt(Word, doc)",
                                      "Option(InsideOperand, Store, Apply, )",
                                      "Option(InIf, Store, Apply, )"}));
  // Evaluated normally, a blank option is still requested.
  TestContext running;
  Option("")->Evaluate(running);
  EXPECT_EQ(running.executor.Requests(), std::vector<std::string>{"Option(, Store, Apply, )"});
}

TEST(StatementNodesTest, PathNodesCacheOnlyTheSystemAndWindowsFolders) {
  TestContext context;
  SymbolTable& global = *context.global;
  SystemPathNode system(global.FindOrAdd("SYSTEMPATH", true));
  ApplicationPathNode application(global.FindOrAdd("APPLICATIONPATH", true));

  // No answer yet: asked again next time.
  context.executor.Answer(ExecutorEvent::kSystemPath, 0, std::nullopt);
  EXPECT_EQ(system.Evaluate(context).GetString(), "");
  context.executor.Answer(ExecutorEvent::kSystemPath, 0, "C:\\WINDOWS\\system32");
  context.executor.Answer(ExecutorEvent::kApplicationPath, 0, "C:\\Program Files\\App");
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(system.Evaluate(context).GetString(), "C:\\WINDOWS\\system32");
    EXPECT_EQ(application.Evaluate(context).GetString(), "C:\\Program Files\\App");
  }
  EXPECT_EQ(context.executor.Requests(),
            (std::vector<std::string>{"SystemPath()", "SystemPath()", "ApplicationPath()",
                                      "ApplicationPath()"}));
  EXPECT_TRUE(global.Find("SYSTEMPATH", true)->IsVariable());
  EXPECT_TRUE(global.Find("APPLICATIONPATH", true)->IsUndefined());

  // A path symbol that became a function yields the empty value without asking.
  Symbol* windows = global.FindOrAddFunction("WINDOWSPATH");
  EXPECT_EQ(WindowsPathNode(windows).Evaluate(context).GetString(), "");
  EXPECT_EQ(context.executor.Requests().size(), 4u);
}

TEST(StatementNodesTest, EnumerationsFindTheirVariableInScope) {
  TestContext context;
  SymbolTable& global = *context.global;

  // No scope knows the name yet: error 7, and a loop over it ends with the error.
  ScriptValue step = EnumKeyNode("sub").Evaluate(context);
  EXPECT_EQ(step.GetCompletion(), CompletionState::kError);
  ScriptValue loop = While(NodePtr(new EnumKeyNode("sub")), Execute("body"))->Evaluate(context);
  EXPECT_EQ(loop.GetCompletion(), CompletionState::kError);

  // BeginEnum makes it global; the step then finds it.
  BeginEnumNode begin("sub", Str("HKLM\\Software"), nullptr);
  EXPECT_TRUE(begin.Evaluate(context).IsTrue());
  EXPECT_TRUE(EnumKeyNode("sub").Evaluate(context).IsTrue());
  EXPECT_EQ(
      context.executor.Requests(),
      (std::vector<std::string>{"HandleRunTimeError(7, sub)", "HandleRunTimeError(7, sub)",
                                "BeginEnum(Test::sub, HKLM\\Software, 0)", "EnumKey(Test::sub)"}));

  // Inside a function, a local of the same name is the one handed over.
  Define(global, "Walk", nullptr, Local("sub"),
         Seq(NodePtr(new BeginEnumNode("sub", Str("HKCU"), Str("2")))));
  Call(global, "Walk")->Evaluate(context);
  const std::string local_call = context.executor.Requests().back();
  EXPECT_EQ(local_call.rfind("BeginEnum(Test::Walk", 0), 0u) << local_call;
  EXPECT_NE(local_call.find("::sub, HKCU, 2)"), std::string::npos) << local_call;

  // BeginEnum on a function's name: error 3.
  ScriptValue on_function = BeginEnumNode("Walk", Str("HKCU"), nullptr).Evaluate(context);
  EXPECT_EQ(on_function.GetCompletion(), CompletionState::kError);
  EXPECT_EQ(context.executor.Requests().back(), "HandleRunTimeError(3, Walk)");
}

TEST(StatementNodesTest, ListingsIndentAsEachFamilyDoes) {
  std::string listing;
  Statement("ApplyMappedValueNode",
            Operands(Str("k"), Str("v"), Str("nk"), Str("dl"), Str("f"), Str("nv")))
      ->Dump(listing, "");
  EXPECT_EQ(listing,
            "ApplyMappedValue\n\tString: k\n\tString: v\n\tString: nk\n\tString: nv\n"
            "\tString: f\n\tString: dl\n");
  listing.clear();
  Statement("ValueExistsNode", Operands(Str("k"), Str("v"), Str("1")))->Dump(listing, ">");
  EXPECT_EQ(listing, ">ValueExists\n>\t\tString: k\n>\t\tString: v\n>\t\t\tString: 1\n");
  listing.clear();
  BeginEnumNode("x", Str("p"), Str("2")).Dump(listing, "");
  EXPECT_EQ(listing, "BeginEnum\n\tx\n\tString: p\n\t\tString: 2\n");
}

TEST(NodeFactoryTest, ArchiveOrderAndClassReferences) {
  // StoreValue: class introduced once, value name before key path, then the position.
  MemoryArchive archive;
  archive.SetFullCompile(true);
  NodePtr store = Statement("StoreValueNode", Operands(Str("K"), Str("V")));
  store->SetPosition(7);
  NodeFactory::WriteObject(archive, store.get());
  const std::vector<uint8_t> expected = {0xFF, 0xFF, 14,  0,   'S', 't', 'o', 'r', 'e', 'V', 'a',
                                         'l',  'u',  'e', 'N', 'o', 'd', 'e', 0,   0,  // schema
                                         0xFF, 0xFF, 10,  0,   'S', 't', 'r', 'i', 'n', 'g', 'N',
                                         'o',  'd',  'e', 0,   0,  // value name
                                         'N',  'V',  'l', 'u', 0,   1,   1,   0,   'V', 0,   0,
                                         0,    0,    1,   0,  // the second StringNode by its index
                                         0,    0,    'N', 'V', 'l', 'u', 0,   1,   1,   0,   'K',
                                         0,    0,    0,   0,   7,   0,   0,   0};
  EXPECT_EQ(archive.bytes, expected);

  // Without a full compile no position is written; Register never has one.
  MemoryArchive plain;
  NodePtr reg = Statement("RegisterNode", Operands(nullptr));
  NodeFactory::WriteObject(plain, reg.get());
  const std::vector<uint8_t> register_bytes = {0xFF, 0xFF, 12,  0,   'R',  'e', 'g',
                                               'i',  's',  't', 'e', 'r',  'N', 'o',
                                               'd',  'e',  0,   0,   0xFE, 0xFF};
  EXPECT_EQ(plain.bytes, register_bytes);
}

int created_nodes = 0;
std::unique_ptr<Node> CreateCounted() {
  ++created_nodes;
  return std::make_unique<BreakNode>();
}

TEST(NodeFactoryTest, BadClassReferencesFailWithTheirCodesAndCreateNothing) {
  NodeFactory::Register("CountedTestNode", 0, &CreateCounted);
  struct Case {
    std::vector<uint8_t> bytes;
    int32_t code;
    const char* what;
  } cases[] = {
      {{0xFF, 0xFF, 7, 0, 'N', 'o', 'S', 'u', 'c', 'h', 'X', 0, 0},
       ArchiveException::kUnknownClass,
       "unregistered class"},
      {{0xFF, 0xFF, 15,  0,   'C', 'o', 'u', 'n', 't', 'e', 'd',
        'T',  'e',  's', 't', 'N', 'o', 'd', 'e', 1,   0},
       ArchiveException::kBadFormat,
       "schema no registration has"},
      {{0, 0, 0, 0}, ArchiveException::kUnknownClass, "index never introduced"},
      {{0xFF, 0xFF, 15, 0, 'C', 'o', 'u', 'n', 't'}, ArchiveException::kEndOfFile, "truncated"},
  };
  for (auto& c : cases) {
    MemoryArchive archive;
    archive.bytes = c.bytes;
    archive.Rewind();
    try {
      NodeFactory::ReadObject(archive);
      ADD_FAILURE() << c.what;
    } catch (const ArchiveException& e) {
      EXPECT_EQ(e.GetCode(), c.code) << c.what;
    }
  }
  EXPECT_EQ(created_nodes, 0);

  MemoryArchive good;
  good.bytes = {0xFF, 0xFF, 15,  0,   'C', 'o', 'u', 'n', 't', 'e',  'd', 'T',
                'e',  's',  't', 'N', 'o', 'd', 'e', 0,   0,   0xFE, 0xFF};
  good.Rewind();
  EXPECT_TRUE(NodeFactory::ReadObject(good));
  EXPECT_FALSE(NodeFactory::ReadObject(good));
  EXPECT_EQ(created_nodes, 1);
}

TEST(NodeFactoryTest, WritingFailsOnTooManyClassesAndUnregisteredClasses) {
  MemoryArchive full;
  for (uint32_t i = 0; i <= NodeFactory::kMaxClassIndex; ++i)
    full.GetWrittenClasses().emplace("Class" + std::to_string(i), static_cast<uint16_t>(i));
  BreakNode node;
  try {
    NodeFactory::WriteObject(full, &node);
    ADD_FAILURE() << "a chunk took a class index above 0xFFFD";
  } catch (const ArchiveException& e) {
    EXPECT_EQ(e.GetCode(), ArchiveException::kDiskFull);
  }

  class Unregistered : public BreakNode {
    const char* GetClassName() const override { return "Unregistered"; }
  } unregistered;
  MemoryArchive archive;
  try {
    NodeFactory::WriteObject(archive, &unregistered);
    ADD_FAILURE() << "wrote an unregistered class";
  } catch (const ArchiveException& e) {
    EXPECT_EQ(e.GetCode(), ArchiveException::kUnknownClass);
  }
}

TEST(NodeFactoryTest, DeeplyNestedObjectsAreRefused) {
  MemoryArchive archive;
  archive.WriteUInt16(0xFFFF);
  archive.WriteString("ReturnNode");
  archive.WriteUInt16(0);
  for (int i = 0; i < 5000; ++i) {
    archive.WriteUInt16(0);
    archive.WriteUInt16(0);
  }
  archive.Rewind();
  try {
    NodeFactory::ReadObject(archive);
    ADD_FAILURE() << "accepted 5000 nested nodes";
  } catch (const ArchiveException& e) {
    EXPECT_EQ(e.GetCode(), ArchiveException::kBadFormat);
  }
}

}  // namespace
}  // namespace script
