// One row per registered node class: what each node asks of the executor, with which
// converted arguments and defaults, and what it yields.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "script/nodes/constant_nodes.h"
#include "script/nodes/enumeration_nodes.h"
#include "script/nodes/node_factory.h"
#include "script/nodes/path_nodes.h"
#include "script/nodes/statement_nodes.h"
#include "script/tests/node_builders.h"
#include "script/tests/script_test_support.h"

namespace script {
namespace {

using namespace build;

struct Row {
  const char* name;
  std::function<NodePtr(TestContext&)> make;
  std::vector<std::string> requests;
  const char* result;
};

template <class T, class... Args>
std::function<NodePtr(TestContext&)> Make(Args... args) {
  return [=](TestContext&) { return NodePtr(new T(args...)); };
}

// A statement over text operands; "" leaves an operand out.
std::function<NodePtr(TestContext&)> S(const char* name,
                                       std::vector<std::string> texts,
                                       std::function<NodePtr()> last = nullptr) {
  return [=](TestContext&) {
    std::vector<NodePtr> operands;
    for (const auto& text : texts)
      operands.push_back(text.empty() ? nullptr : Str(text));
    if (last)
      operands.push_back(last());
    return StatementNode::Make(name, std::move(operands));
  };
}

template <class T>
std::function<NodePtr()> N() {
  return [] { return NodePtr(new T); };
}

template <class T>
std::function<NodePtr(TestContext&)> PathOf(const char* keyword) {
  return [=](TestContext& context) {
    return NodePtr(new T(context.global->FindOrAdd(keyword, true)));
  };
}

std::vector<Row> Rows() {
  const std::vector<std::string> none;
  return {
      {"AlwaysOverwriteNode", Make<AlwaysOverwriteNode>(), none, "2"},
      {"AndNode",
       [](TestContext&) { return NodePtr(new AndNode(Bool(true), Execute("r"))); },
       {"Execute(r, , 0)"},
       "1"},
      {"ApplicationPathNode",
       PathOf<ApplicationPathNode>("APPLICATIONPATH"),
       {"ApplicationPath()"},
       "C:\\Path"},
      {"ApplyDirectoryNode",
       S("ApplyDirectoryNode", {"d", "nd"}, N<AlwaysOverwriteNode>()),
       {"ApplyDirectory(d, nd, 2)"},
       "1"},
      {"ApplyFileNode", S("ApplyFileNode", {"f"}), {"ApplyFile(f, , 4)"}, "1"},
      {"ApplyKeyNode", S("ApplyKeyNode", {"k"}), {"ApplyKey(k, )"}, "1"},
      {"ApplyMappedKeyNode",
       S("ApplyMappedKeyNode", {"k", "nk", "12abc", "d"}),
       {"ApplyMappedKey(k, nk, 1, d)"},
       "1"},
      {"ApplyMappedSubKeysNode",
       S("ApplyMappedSubKeysNode", {"k"}),
       {"ApplyMappedSubKeys(k, , 0, )"},
       "1"},
      {"ApplyMappedValueNode",
       S("ApplyMappedValueNode", {"k", "v", "nk", "dl", "abc", "nv"}),
       {"ApplyMappedValue(k, v, nk, dl, 0, nv)"},
       "1"},
      {"ApplySubKeysNode", S("ApplySubKeysNode", {"k", "nk"}), {"ApplySubKeys(k, nk)"}, "1"},
      {"ApplyValueNode", S("ApplyValueNode", {"k", "v"}), {"ApplyValue(k, v, , )"}, "1"},
      {"AssignmentNode", [](TestContext&) { return NodePtr(new AssignmentNode(Var("x"), Int(6))); },
       none, "6"},
      {"BeginEnumNode",
       [](TestContext&) { return NodePtr(new BeginEnumNode("v", Str("HKLM\\S"), Str("2"))); },
       {"BeginEnum(Test::v, HKLM\\S, 2)"},
       "1"},
      {"BigEndianTypeNode", Make<BigEndianTypeNode>(), none, "5"},
      {"BinaryTypeNode", Make<BinaryTypeNode>(), none, "3"},
      {"BooleanNode", Make<BooleanNode>(true), none, "1"},
      {"BreakNode", Make<BreakNode>(), none, ""},
      {"CallNode",
       [](TestContext& context) {
         Define(*context.global, "F", nullptr, nullptr, Return(Str("r")));
         return Call(*context.global, "F");
       },
       none, "r"},
      {"CommaNode", [](TestContext&) { return Comma(Execute("a"), Execute("b")); }, none, ""},
      {"ConcatenationNode",
       [](TestContext&) { return NodePtr(new ConcatenationNode(Str("a"), Str("b"))); }, none, "ab"},
      {"DeleteKeyNode", S("DeleteKeyNode", {"k"}), {"DeleteKey(k)"}, "1"},
      {"DeleteValueNode", S("DeleteValueNode", {"k", "v"}), {"DeleteValue(k, v)"}, "1"},
      {"DetailedLogNode", Make<DetailedLogNode>(), none, "2"},
      {"DetectNode", S("DetectNode", {"f", "k"}), {"Detect(f, k)"}, "1"},
      {"DirectoryExistsNode", S("DirectoryExistsNode", {"d"}), {"DirectoryExists(d, 0)"}, "1"},
      {"DocumentExtensionNode",
       S("DocumentExtensionNode", {"Word", "doc"}),
       {"DocExt(Word, doc)"},
       "1"},
      {"DwordTypeNode", Make<DwordTypeNode>(), none, "4"},
      {"EnumDirectoriesNode", Make<EnumDirectoriesNode>("v"), {"EnumDirectories(Test::v)"}, "1"},
      {"EnumFilesNode", Make<EnumFilesNode>("v"), {"EnumFiles(Test::v)"}, "1"},
      {"EnumKeyNode", Make<EnumKeyNode>("v"), {"EnumKey(Test::v)"}, "1"},
      {"EnumValueNode", Make<EnumValueNode>("v"), {"EnumValue(Test::v)"}, "1"},
      {"EqualNode", [](TestContext&) { return NodePtr(new EqualNode(Int(1), Str("01"))); }, none,
       "1"},
      {"ExecuteNode",
       [](TestContext&) { return NodePtr(new ExecuteNode(Str("p"), Str("q"), Bool(true))); },
       {"Execute(p, q, 1)"},
       "1"},
      {"ExitNode",
       [](TestContext&) { return Exit(Str("bye")); },
       {"HandleRunTimeError(8, bye)"},
       ""},
      {"ExpandStringType", Make<ExpandStringType>(), none, "2"},
      {"FileExistsNode", S("FileExistsNode", {"f", "2"}), {"FileExists(f, 1)"}, "1"},
      {"FullResourceDescTypeNode", Make<FullResourceDescTypeNode>(), none, "9"},
      {"FunctionNode",
       [](TestContext& context) {
         Symbol* f = context.global->FindOrAddFunction("G");
         return NodePtr(new FunctionNode(f, nullptr, nullptr, Int(4)));
       },
       none, "4"},
      {"GeneralLogNode", Make<GeneralLogNode>(), none, "0"},
      {"GetMappedPathNode", S("GetMappedPathNode", {"p"}), {"GetMappedPath(p, )"}, "mapped"},
      {"GetPlatformNode", S("GetPlatformNode", {}), {"GetPlatform(0)"}, "5"},
      {"IfNode",
       [](TestContext&) { return If(Bool(true), Execute("t"), Execute("e")); },
       {"Execute(t, , 0)"},
       "1"},
      {"IntegerNode", Make<IntegerNode>(7), none, "7"},
      {"KeyExistsNode", S("KeyExistsNode", {"k", "2"}), {"KeyExists(k, 1)"}, "1"},
      {"LanguageNode", Make<LanguageNode>(), {"Language()"}, "EN"},
      {"LanguagesNode",
       [](TestContext&) { return NodePtr(new LanguagesNode(Str("EN"))); },
       {"Languages(EN)"},
       "1"},
      {"LittleEndianTypeNode", Make<LittleEndianTypeNode>(), none, "4"},
      {"LocalVariableNode", Make<LocalVariableNode>("l"), none, ""},
      {"MapPathNode", S("MapPathNode", {"o", "n"}), {"MapPath(o, n)"}, "1"},
      {"MessageNode", S("MessageNode", {"hi"}), {"Message(hi)"}, "1"},
      {"ModerateLogNode", Make<ModerateLogNode>(), none, "1"},
      {"MultiStringType", Make<MultiStringType>(), none, "7"},
      {"NeverOverwriteNode", Make<NeverOverwriteNode>(), none, "0"},
      {"NewApplicationPathNode",
       PathOf<NewApplicationPathNode>("NEW_APPLICATIONPATH"),
       {"NewApplicationPath()"},
       "C:\\Path"},
      {"NewSystemPathNode",
       PathOf<NewSystemPathNode>("NEW_SYSTEMPATH"),
       {"NewSystemPath()"},
       "C:\\Path"},
      {"NewWindowsPathNode",
       PathOf<NewWindowsPathNode>("NEW_WINDOWSPATH"),
       {"NewWindowsPath()"},
       "C:\\Path"},
      {"NotEqualNode", [](TestContext&) { return NodePtr(new NotEqualNode(Str("a"), Str("A"))); },
       none, "0"},
      {"OptionNode", S("OptionNode", {"o"}), {"Option(o, , , )"}, "1"},
      {"OrNode",
       [](TestContext&) { return NodePtr(new OrNode(Bool(false), Execute("r"))); },
       {"Execute(r, , 0)"},
       "1"},
      {"PrintExceptionNode", S("PrintExceptionNode", {"m"}), {"PrintException(m, 0)"}, "1"},
      {"PrintNode", S("PrintNode", {"m"}, N<DetailedLogNode>()), {"Print(m, 2)"}, "1"},
      {"RegisterNode", S("RegisterNode", {"p"}), {"Register(p)"}, "1"},
      {"ResourceListTypeNode", Make<ResourceListTypeNode>(), none, "8"},
      {"ResourceReqListTypeNode", Make<ResourceReqListTypeNode>(), none, "10"},
      {"RetrieveValueNode",
       S("RetrieveValueNode", {"k", "v"}, [] { return Bool(true); }),
       {"RetrieveValue(k, v, 1)"},
       "data"},
      {"ReturnNode", [](TestContext&) { return Return(Int(3)); }, none, "3"},
      {"ScopeNode", [](TestContext&) { return NodePtr(new ScopeNode(nullptr, Int(5))); }, none,
       "5"},
      {"SemicolonNode",
       [](TestContext&) { return Seq(Execute("a"), Int(2)); },
       {"Execute(a, , 0)"},
       "2"},
      {"SetKeyNode", S("SetKeyNode", {"k"}), {"SetKey(k)"}, "1"},
      {"SetValueNode",
       S("SetValueNode", {"k", "v", "data"}, N<DwordTypeNode>()),
       {"SetValue(k, v, data, 4)"},
       "1"},
      {"StoreDirectoryNode", S("StoreDirectoryNode", {"d"}), {"StoreDirectory(d)"}, "1"},
      {"StoreFileNode", S("StoreFileNode", {"f"}), {"StoreFile(f)"}, "1"},
      {"StoreKeyNode", S("StoreKeyNode", {"HKLM\\K"}), {"StoreKey(HKLM\\K)"}, "1"},
      {"StoreMappedKeyNode", S("StoreMappedKeyNode", {"k"}), {"StoreMappedKey(k, )"}, "1"},
      {"StoreMappedSubKeysNode",
       S("StoreMappedSubKeysNode", {"k", ";"}),
       {"StoreMappedSubKeys(k, ;)"},
       "1"},
      {"StoreMappedValueNode",
       S("StoreMappedValueNode", {"k", "vp"}),
       {"StoreMappedValue(k, vp, )"},
       "1"},
      {"StoreSubKeysNode", S("StoreSubKeysNode", {"k"}), {"StoreSubKeys(k)"}, "1"},
      {"StoreValueNode", S("StoreValueNode", {"k", "v"}), {"StoreValue(k, v)"}, "1"},
      {"StringNode", Make<StringNode>("s"), none, "s"},
      {"StringTypeNode", Make<StringTypeNode>(), none, "1"},
      {"SymbolicLinkTypeNode", Make<SymbolicLinkTypeNode>(), none, "6"},
      {"SystemPathNode", PathOf<SystemPathNode>("SYSTEMPATH"), {"SystemPath()"}, "C:\\Path"},
      {"ValueExistsNode", S("ValueExistsNode", {"k", "v"}), {"ValueExists(k, v, 0)"}, "1"},
      {"VariableNode", Make<VariableNode>("v"), none, ""},
      {"VeryDetailedLogNode", Make<VeryDetailedLogNode>(), none, "3"},
      {"WhenNewerOverwriteNode", Make<WhenNewerOverwriteNode>(), none, "1"},
      {"WhileNode", [](TestContext&) { return While(Bool(false), Execute("never")); }, none, ""},
      {"Win2000Node", Make<Win2000Node>(), none, "3"},
      {"Win95Node", Make<Win95Node>(), none, "0"},
      {"Win98Node", Make<Win98Node>(), none, "1"},
      {"WinMeNode", Make<WinMeNode>(), none, "4"},
      {"WinNtNode", Make<WinNtNode>(), none, "2"},
      {"WinXPNode", Make<WinXPNode>(), none, "5"},
      {"WindowsPathNode", PathOf<WindowsPathNode>("WINDOWSPATH"), {"WindowsPath()"}, "C:\\Path"},
  };
}

void PrepareContext(TestContext& context) {
  RecordingExecutor& executor = context.executor;
  executor.Answer(ExecutorEvent::kGetPlatform, 5);
  executor.Answer(ExecutorEvent::kLanguage, 0, "EN");
  executor.Answer(ExecutorEvent::kRetrieveValue, 0, "data");
  executor.Answer(ExecutorEvent::kGetMappedPath, 0, "mapped");
  for (auto event : {ExecutorEvent::kApplicationPath, ExecutorEvent::kNewApplicationPath,
                     ExecutorEvent::kSystemPath, ExecutorEvent::kNewSystemPath,
                     ExecutorEvent::kWindowsPath, ExecutorEvent::kNewWindowsPath}) {
    executor.Answer(event, 0, "C:\\Path");
  }
  context.global->FindOrAdd("v", false)->Assign(ScriptValue::String(""));
}

TEST(NodeClassesTest, EveryRegisteredClassMakesItsRequestAndYieldsItsValue) {
  const std::vector<Row> rows = Rows();
  std::vector<std::string> names;
  for (const auto& row : rows)
    names.push_back(row.name);
  EXPECT_EQ(names, NodeFactory::GetClassNames());
  EXPECT_EQ(names.size(), 94u);

  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TestContext context;
    PrepareContext(context);
    NodePtr node = row.make(context);
    ASSERT_TRUE(node);
    EXPECT_STREQ(node->GetClassName(), row.name);
    EXPECT_STREQ(NodeFactory::Create(row.name)->GetClassName(), row.name);
    ScriptValue value = node->Evaluate(context);
    EXPECT_EQ(context.executor.Requests(), row.requests);
    EXPECT_EQ(value.GetString(), row.result);
  }
}

TEST(NodeClassesTest, EveryClassRoundTripsThroughTheArchive) {
  for (const auto& row : Rows()) {
    SCOPED_TRACE(row.name);
    TestContext context;
    PrepareContext(context);
    NodePtr node = row.make(context);
    node->SetPosition(0x01000000 | 42);
    std::string listing;
    node->Dump(listing, "");

    MemoryArchive archive;
    archive.SetFullCompile(true);
    archive.SetTable(context.global.get());
    NodeFactory::WriteObject(archive, node.get());
    archive.Rewind();
    NodePtr read = NodeFactory::ReadObject(archive);
    ASSERT_TRUE(read);
    EXPECT_EQ(archive.position, archive.bytes.size());
    std::string read_listing;
    read->Dump(read_listing, "");
    EXPECT_EQ(read_listing, listing);
    EXPECT_EQ(read->GetPosition(), std::string(row.name) == "RegisterNode" ? 0u : 0x0100002Au);
  }
}

TEST(NodeClassesTest, FailedRequestsMakeTheStatementFalseAndTheScriptGoesOn) {
  TestContext context;
  context.executor.Answer(ExecutorEvent::kStoreKey, 1);
  ScriptValue value = Seq(StatementNode::Make("StoreKeyNode",
                                              [] {
                                                std::vector<NodePtr> operands;
                                                operands.push_back(Str("k"));
                                                return operands;
                                              }()),
                          Execute("next"))
                          ->Evaluate(context);
  EXPECT_TRUE(value.IsTrue());
  EXPECT_EQ(context.executor.Requests(),
            (std::vector<std::string>{"StoreKey(k)", "Execute(next, , 0)"}));

  // ApplyFile with NEVER sends 0; GetMappedPath with a status of 1 yields the empty value.
  std::vector<NodePtr> operands;
  operands.push_back(Str("f"));
  operands.push_back(nullptr);
  operands.push_back(NodePtr(new NeverOverwriteNode));
  StatementNode::Make("ApplyFileNode", std::move(operands))->Evaluate(context);
  EXPECT_EQ(context.executor.Requests().back(), "ApplyFile(f, , 0)");
  // An external executor may answer a text together with a failure status.
  class FailingMapper : public RecordingExecutor {
    int32_t GetMappedPath(const Text&, const Text&, TextAnswer& value) override {
      value = "ignored";
      return 1;
    }
  } mapper;
  struct MapperContext : TestContext {
    IExecutor* executor_override = nullptr;
    IExecutor& GetExecutor() override { return *executor_override; }
  } mapper_context;
  mapper_context.executor_override = &mapper;
  std::vector<NodePtr> path;
  path.push_back(Str("p"));
  ScriptValue mapped =
      StatementNode::Make("GetMappedPathNode", std::move(path))->Evaluate(mapper_context);
  EXPECT_EQ(mapped.GetRepresentation(), ScriptValue::kBoth);
  EXPECT_EQ(mapped.GetString(), "");
}

}  // namespace
}  // namespace script
