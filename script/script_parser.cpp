#include "script/script_parser.h"

#include <algorithm>
#include <bit>
#include <string_view>

#include "script/nodes/constant_nodes.h"
#include "script/nodes/enumeration_nodes.h"
#include "script/nodes/expression_nodes.h"
#include "script/nodes/flow_control_nodes.h"
#include "script/nodes/list_node.h"
#include "script/nodes/path_nodes.h"
#include "script/nodes/statement_nodes.h"
#include "script/nodes/symbol_nodes.h"
#include "script/parse_context.h"
#include "script/symbol_table.h"
#include "shared/memory/exclusive_access.h"

namespace script {
namespace {

// Thrown where the input fits no rule; the parse recovers at the next ";" (error 1).
struct SyntaxFault {};
// Ends the parse with failure; any message has been reported.
struct ParseEnd {};

bool IsFunctionKeyword(Token token) {
  return token >= Token::kFunction && token <= Token::kValidateFunction;
}

FunctionKind KindOf(Token token) {
  switch (token) {
    case Token::kDetectFunction:
      return FunctionKind::kDetect;
    case Token::kStoreFunction:
      return FunctionKind::kStore;
    case Token::kApplyFunction:
      return FunctionKind::kApply;
    case Token::kValidateFunction:
      return FunctionKind::kValidate;
    default:
      return FunctionKind::kPlain;
  }
}

bool IsOverwriteMode(Token token) {
  return token >= Token::kAlways && token <= Token::kNever;
}

bool IsLogLevel(Token token) {
  return token >= Token::kGeneral && token <= Token::kVeryDetailed;
}

bool IsRegistryType(Token token) {
  return token >= Token::kStringType && token <= Token::kResourceRequirementsListType;
}

bool IsOsConstant(Token token) {
  return token >= Token::kWin95 && token <= Token::kWinXp;
}

bool IsPathConstant(Token token) {
  return token >= Token::kApplicationPath && token <= Token::kNewWindowsPath;
}

bool StartsText(Token token) {
  return token == Token::kString || token == Token::kIdentifier || IsOsConstant(token) ||
         IsPathConstant(token);
}

bool IsComparison(Token token) {
  return token == Token::kEqual || token == Token::kNotEqual || token == Token::kAnd ||
         token == Token::kOr;
}

NodePtr MakeConstant(Token token) {
  switch (token) {
    case Token::kAlways:
      return std::make_unique<AlwaysOverwriteNode>();
    case Token::kNewer:
      return std::make_unique<WhenNewerOverwriteNode>();
    case Token::kNever:
      return std::make_unique<NeverOverwriteNode>();
    case Token::kGeneral:
      return std::make_unique<GeneralLogNode>();
    case Token::kModerate:
      return std::make_unique<ModerateLogNode>();
    case Token::kDetailed:
      return std::make_unique<DetailedLogNode>();
    case Token::kVeryDetailed:
      return std::make_unique<VeryDetailedLogNode>();
    case Token::kStringType:
      return std::make_unique<StringTypeNode>();
    case Token::kDwordType:
      return std::make_unique<DwordTypeNode>();
    case Token::kBinaryType:
      return std::make_unique<BinaryTypeNode>();
    case Token::kExpandStringType:
      return std::make_unique<ExpandStringType>();
    case Token::kMultiStringType:
      return std::make_unique<MultiStringType>();
    case Token::kDwordLittleEndianType:
      return std::make_unique<LittleEndianTypeNode>();
    case Token::kDwordBigEndianType:
      return std::make_unique<BigEndianTypeNode>();
    case Token::kSymbolicLinkType:
      return std::make_unique<SymbolicLinkTypeNode>();
    case Token::kResourceListType:
      return std::make_unique<ResourceListTypeNode>();
    case Token::kFullResourceDescriptorType:
      return std::make_unique<FullResourceDescTypeNode>();
    case Token::kResourceRequirementsListType:
      return std::make_unique<ResourceReqListTypeNode>();
    case Token::kWin95:
      return std::make_unique<Win95Node>();
    case Token::kWin98:
      return std::make_unique<Win98Node>();
    case Token::kWinNt:
      return std::make_unique<WinNtNode>();
    case Token::kWin2000:
      return std::make_unique<Win2000Node>();
    case Token::kWinMe:
      return std::make_unique<WinMeNode>();
    case Token::kWinXp:
      return std::make_unique<WinXPNode>();
    default:
      return nullptr;
  }
}

NodePtr MakePathNode(Token token, Symbol* symbol) {
  switch (token) {
    case Token::kApplicationPath:
      return std::make_unique<ApplicationPathNode>(symbol);
    case Token::kSystemPath:
      return std::make_unique<SystemPathNode>(symbol);
    case Token::kWindowsPath:
      return std::make_unique<WindowsPathNode>(symbol);
    case Token::kNewApplicationPath:
      return std::make_unique<NewApplicationPathNode>(symbol);
    case Token::kNewSystemPath:
      return std::make_unique<NewSystemPathNode>(symbol);
    default:
      return std::make_unique<NewWindowsPathNode>(symbol);
  }
}

const char* PathKeyword(Token token) {
  switch (token) {
    case Token::kApplicationPath:
      return "APPLICATIONPATH";
    case Token::kSystemPath:
      return "SYSTEMPATH";
    case Token::kWindowsPath:
      return "WINDOWSPATH";
    case Token::kNewApplicationPath:
      return "NEW_APPLICATIONPATH";
    case Token::kNewSystemPath:
      return "NEW_SYSTEMPATH";
    default:
      return "NEW_WINDOWSPATH";
  }
}

// Actions with plain argument lists: the node class and the argument signature.
struct ActionForm {
  Token token;
  const char* class_name;
  const char* signature;
};

constexpr ActionForm kStoreActions[] = {
    {Token::kStoreKey, "StoreKeyNode", "T"},
    {Token::kStoreSubKeys, "StoreSubKeysNode", "T"},
    {Token::kStoreFile, "StoreFileNode", "T"},
    {Token::kStoreDirectory, "StoreDirectoryNode", "T"},
    {Token::kStoreMappedKey, "StoreMappedKeyNode", "T[T]"},
    {Token::kStoreMappedSubKeys, "StoreMappedSubKeysNode", "T[T]"},
    {Token::kStoreValue, "StoreValueNode", "TT"},
    {Token::kStoreMappedValue, "StoreMappedValueNode", "TT[T]"},
};

constexpr ActionForm kApplyActions[] = {
    {Token::kApplyKey, "ApplyKeyNode", "T[T]"},
    {Token::kApplySubKeys, "ApplySubKeysNode", "T[T]"},
    {Token::kApplyMappedKey, "ApplyMappedKeyNode", "T[T[B[T]]]"},
    {Token::kApplyMappedSubKeys, "ApplyMappedSubKeysNode", "T[T[B[T]]]"},
    {Token::kApplyValue, "ApplyValueNode", "TT[T[T]]"},
    {Token::kApplyMappedValue, "ApplyMappedValueNode", "TT[T[T[B[T]]]]"},
    {Token::kMapPath, "MapPathNode", "TT"},
    {Token::kGetMappedPath, "GetMappedPathNode", "T[T]"},
    {Token::kSetKey, "SetKeyNode", "T"},
    {Token::kSetValue, "SetValueNode", "TTTR"},
    {Token::kDeleteKey, "DeleteKeyNode", "T"},
    {Token::kDeleteValue, "DeleteValueNode", "TT"},
};

// Actions every kind of function may use.
constexpr ActionForm kCommonActions[] = {
    {Token::kDetect, "DetectNode", "T[T]"},
    {Token::kFileExists, "FileExistsNode", "T[B]"},
    {Token::kDirectoryExists, "DirectoryExistsNode", "T[B]"},
    {Token::kKeyExists, "KeyExistsNode", "T[B]"},
    {Token::kValueExists, "ValueExistsNode", "TT[B]"},
};

const ActionForm* FindForm(const ActionForm* begin, const ActionForm* end, Token token) {
  const ActionForm* form =
      std::find_if(begin, end, [token](const ActionForm& f) { return f.token == token; });
  return form == end ? nullptr : form;
}

}  // namespace

class ScriptParser::Nesting {
 public:
  explicit Nesting(ScriptParser& parser) : parser_(parser) {
    if (++parser_.nesting_ > kMaxNesting)
      throw ParseEnd();
  }
  Nesting(const Nesting&) = delete;
  Nesting& operator=(const Nesting&) = delete;
  ~Nesting() { --parser_.nesting_; }

 private:
  ScriptParser& parser_;
};

// Joins elements left to right into a balanced list; its depth is bounded by the deepest
// element plus the height of a red-black tree of that many elements.
class ScriptParser::ListBuilder {
 public:
  ListBuilder(ScriptParser& parser, NodePtr (*make)(NodePtr, NodePtr))
      : parser_(parser), make_(make) {}

  void Add(Tree element) {
    element_depth_ = std::max(element_depth_, element.depth);
    ++count_;
    if (count_ == 1) {
      list_ = std::move(element);
      return;
    }
    list_.node = make_(std::move(list_.node), std::move(element.node));
    list_ = parser_.FinishList(std::move(list_.node), element_depth_, count_);
  }
  Tree Take() { return std::move(list_); }

 private:
  ScriptParser& parser_;
  NodePtr (*make_)(NodePtr, NodePtr);
  Tree list_;
  int element_depth_ = 0;
  int count_ = 0;
};

ScriptParser::ScriptParser(ParseContext& context) : context_(context) {}

Token ScriptParser::Peek() {
  if (!have_token_) {
    token_ = context_.NextToken();
    token_text_ = context_.GetTokenText();
    token_number_ = context_.GetTokenNumber();
    have_token_ = true;
  }
  return token_;
}

bool ScriptParser::Accept(Token token) {
  if (Peek() != token)
    return false;
  Consume();
  return true;
}

void ScriptParser::Expect(Token token) {
  if (!Accept(token))
    throw SyntaxFault();
}

std::string ScriptParser::ExpectIdentifier() {
  if (Peek() != Token::kIdentifier)
    throw SyntaxFault();
  std::string name = token_text_;
  Consume();
  return name;
}

ScriptParser::Tree ScriptParser::Finish(NodePtr node, std::initializer_list<const Tree*> children) {
  int depth = 0;
  for (const Tree* child : children)
    depth = std::max(depth, child->depth);
  return Place(std::move(node), depth + 1);
}

ScriptParser::Tree ScriptParser::FinishList(NodePtr node, int element_depth, int count) {
  return Place(std::move(node),
               element_depth + 2 * static_cast<int>(std::bit_width(static_cast<unsigned>(count))));
}

// Trees deeper than evaluation can safely recurse are refused as an internal limit.
ScriptParser::Tree ScriptParser::Place(NodePtr node, int depth) {
  if (depth > kMaxTreeDepth) {
    context_.ReportSyntaxError(kErrorParserInternal);
    throw ParseEnd();
  }
  node->SetPosition(context_.GetPosition());
  return Tree{std::move(node), depth};
}

int ScriptParser::Parse() {
  try {
    ParseProgram();
    return 0;
  } catch (const ParseEnd&) {
    return 1;
  }
}

void ScriptParser::ParseProgram() {
  try {
    while (Peek() != Token::kEnd) {
      if (IsFunctionKeyword(Peek()))
        ParseFunctionDefinition();
      else
        ParseOutsideFunction();
    }
  } catch (const SyntaxFault&) {
    RecoverOutsideFunction();
  }
}

// A statement where only function definitions belong: reported once it is complete.
void ScriptParser::ParseOutsideFunction() {
  kind_ = FunctionKind::kPlain;
  ParseStatement();
  context_.ReportSyntaxError(kErrorOutsideFunction);
  throw ParseEnd();
}

// Input outside any body that fits no rule (a bad function header, a stray brace): what cannot
// begin a statement is skipped, and the statement that follows is reported as one outside a
// function (error 11), or as a misplaced definition (error 12) when it is one.
void ScriptParser::RecoverOutsideFunction() {
  while (!CanStartStatement(Peek())) {
    if (Peek() == Token::kEnd)
      throw ParseEnd();
    Consume();
  }
  try {
    ParseOutsideFunction();
  } catch (const SyntaxFault&) {
    RecoverAtSemicolon();
  }
}

// Input that fits no rule is skipped up to the next ";", which is reported; the end of input
// comes first only when the parse fails without a message.
void ScriptParser::RecoverAtSemicolon() {
  for (;;) {
    const Token token = Peek();
    if (token == Token::kEnd)
      throw ParseEnd();
    Consume();
    if (token == Token::kSemicolon) {
      context_.ReportSyntaxError(kErrorUnspecifiedSyntax);
      throw ParseEnd();
    }
  }
}

void ScriptParser::ParseFunctionDefinition() {
  Nesting nesting(*this);
  const FunctionKind kind = KindOf(Peek());
  Consume();
  const std::string name = ExpectIdentifier();
  const FunctionKind outer_kind = kind_;
  kind_ = kind;
  Expect(Token::kLeftParen);
  Tree parameters = Peek() != Token::kRightParen ? ParseDeclarators() : Tree();
  Expect(Token::kRightParen);
  Expect(Token::kLeftBrace);
  Tree locals;
  Tree body;
  try {
    locals = ParseLocals();
    if (Peek() != Token::kRightBrace)
      body = ParseStatements();
    Expect(Token::kRightBrace);
  } catch (const SyntaxFault&) {
    RecoverAtSemicolon();
  }
  kind_ = outer_kind;

  Symbol* symbol = context_.FindOrAddFunction(name);
  Tree function =
      Finish(std::make_unique<FunctionNode>(symbol, std::move(parameters.node),
                                            std::move(locals.node), std::move(body.node)),
             {&parameters, &locals, &body});
  symbol->MakeFunction(std::shared_ptr<Node>(std::move(function.node)), kind);
}

ScriptParser::Tree ScriptParser::ParseDeclarators() {
  ListBuilder list(*this, &CommaNode::Make);
  list.Add(ParseDeclarator());
  while (Accept(Token::kComma))
    list.Add(ParseDeclarator());
  return list.Take();
}

ScriptParser::Tree ScriptParser::ParseDeclarator() {
  Tree local = Finish(std::make_unique<LocalVariableNode>(ExpectIdentifier()), {});
  if (!Accept(Token::kAssign))
    return local;
  Tree value = ParseExpression();
  return Finish(std::make_unique<AssignmentNode>(std::move(local.node), std::move(value.node)),
                {&local, &value});
}

ScriptParser::Tree ScriptParser::ParseLocals() {
  ListBuilder list(*this, &CommaNode::Make);
  while (Accept(Token::kLocal)) {
    list.Add(ParseDeclarators());
    Expect(Token::kSemicolon);
  }
  return list.Take();
}

ScriptParser::Tree ScriptParser::ParseStatements() {
  ListBuilder list(*this, &SemicolonNode::Make);
  do {
    list.Add(ParseStatement());
  } while (Peek() != Token::kRightBrace && Peek() != Token::kEnd);
  return list.Take();
}

ScriptParser::Tree ScriptParser::ParseStatement() {
  Nesting nesting(*this);
  const Token token = Peek();
  if (token == Token::kLeftBrace)
    return ParseBlock();
  if (token == Token::kIf || token == Token::kWhile) {
    Consume();
    Expect(Token::kLeftParen);
    Tree condition = ParseExpression();
    Expect(Token::kRightParen);
    Tree body = ParseStatement();
    if (token == Token::kWhile) {
      return Finish(std::make_unique<WhileNode>(std::move(condition.node), std::move(body.node)),
                    {&condition, &body});
    }
    Tree otherwise;
    if (Accept(Token::kElse))
      otherwise = ParseStatement();
    return Finish(std::make_unique<IfNode>(std::move(condition.node), std::move(body.node),
                                           std::move(otherwise.node)),
                  {&condition, &body, &otherwise});
  }
  Tree statement;
  if (kind_ == FunctionKind::kDetect && token == Token::kOption) {
    Consume();
    statement = MakeStatement("OptionNode", ParseArguments("T[T[T[T]]]", nullptr));
  } else if (kind_ == FunctionKind::kDetect && token == Token::kDocExt) {
    Consume();
    statement = MakeStatement("DocumentExtensionNode", ParseArguments("TT", nullptr));
  } else {
    statement = ParseExpression();
  }
  Expect(Token::kSemicolon);
  return statement;
}

// "{ }" and a block of declarations alone are empty statements; declarations before
// statements open a scope of their own.
ScriptParser::Tree ScriptParser::ParseBlock() {
  Expect(Token::kLeftBrace);
  Tree locals = ParseLocals();
  if (Accept(Token::kRightBrace))
    return Tree();
  Tree statements = ParseStatements();
  Expect(Token::kRightBrace);
  if (!locals.node)
    return statements;
  return Finish(std::make_unique<ScopeNode>(std::move(locals.node), std::move(statements.node)),
                {&locals, &statements});
}

// Comparisons and the logical operators share one level and group to the left.
ScriptParser::Tree ScriptParser::ParseExpression() {
  Nesting nesting(*this);
  Tree left = ParseUnit();
  while (IsComparison(Peek())) {
    const Token op = Peek();
    Consume();
    Tree right = ParseUnit();
    NodePtr node;
    switch (op) {
      case Token::kEqual:
        node = std::make_unique<EqualNode>(std::move(left.node), std::move(right.node));
        break;
      case Token::kNotEqual:
        node = std::make_unique<NotEqualNode>(std::move(left.node), std::move(right.node));
        break;
      case Token::kAnd:
        node = std::make_unique<AndNode>(std::move(left.node), std::move(right.node));
        break;
      default:
        node = std::make_unique<OrNode>(std::move(left.node), std::move(right.node));
        break;
    }
    left = Finish(std::move(node), {&left, &right});
  }
  return left;
}

// Return takes everything after it; an assignment takes everything after its "=".
ScriptParser::Tree ScriptParser::ParseUnit() {
  if (!Accept(Token::kReturn))
    return ParsePrimary();
  Tree value = ParseExpression();
  return Finish(std::make_unique<ReturnNode>(std::move(value.node)), {&value});
}

ScriptParser::Tree ScriptParser::ParsePrimary() {
  Nesting nesting(*this);
  const Token token = Peek();
  if (token == Token::kIdentifier)
    return ParseIdentifierUse();
  if (StartsText(token))
    return ParseText();
  if (token == Token::kNumber) {
    Consume();
    return Finish(std::make_unique<IntegerNode>(token_number_), {});
  }
  if (token == Token::kTrue || token == Token::kFalse)
    return ParseBoolean();
  if (IsOverwriteMode(token) || IsLogLevel(token) || IsRegistryType(token)) {
    Consume();
    return Finish(MakeConstant(token), {});
  }
  if (IsFunctionKeyword(token)) {
    // A definition where a statement belongs: the body before it lacks its closing brace.
    ParseFunctionDefinition();
    context_.ReportSyntaxError(kErrorBadDefinition);
    throw ParseEnd();
  }
  switch (token) {
    case Token::kLeftParen: {
      Consume();
      Tree inner = ParseExpression();
      Expect(Token::kRightParen);
      return inner;
    }
    case Token::kLanguage:
      Consume();
      return Finish(std::make_unique<LanguageNode>(), {});
    case Token::kLanguages: {
      Consume();
      Tree text = ParseOptionalParenText(true);
      return Finish(std::make_unique<LanguagesNode>(std::move(text.node)), {&text});
    }
    case Token::kBreak:
      Consume();
      return Finish(std::make_unique<BreakNode>(), {});
    case Token::kExit: {
      Consume();
      Tree message = ParseOptionalParenText(false);
      return Finish(std::make_unique<ExitNode>(std::move(message.node)), {&message});
    }
    case Token::kMessage: {
      Consume();
      Tree message = ParseOptionalParenText(true);
      std::vector<Tree> operands;
      operands.push_back(std::move(message));
      return MakeStatement("MessageNode", std::move(operands));
    }
    case Token::kPrint:
      Consume();
      return ParsePrintStatement("PrintNode");
    default:
      return ParseAction(token);
  }
}

ScriptParser::Tree ScriptParser::ParseAction(Token token) {
  if (const ActionForm* form =
          FindForm(std::begin(kCommonActions), std::end(kCommonActions), token)) {
    Consume();
    return MakeStatement(form->class_name, ParseArguments(form->signature, nullptr));
  }
  const bool flags = AllowsFlagQueries();
  switch (token) {
    case Token::kExecute: {
      Consume();
      std::vector<Tree> operands = ParseArguments("TT[B]", nullptr);
      return Finish(
          std::make_unique<ExecuteNode>(std::move(operands[0].node), std::move(operands[1].node),
                                        std::move(operands[2].node)),
          {&operands[0], &operands[1], &operands[2]});
    }
    case Token::kRetrieveValue:
      Consume();
      return MakeStatement("RetrieveValueNode", ParseArguments(flags ? "TT[B]" : "TT", nullptr));
    case Token::kGetPlatform:
      Consume();
      return MakeStatement("GetPlatformNode", ParseArguments(flags ? "[B]" : "", nullptr));
    case Token::kBeginEnum: {
      Consume();
      std::vector<std::string> names;
      std::vector<Tree> operands = ParseArguments(flags ? "IT[B]" : "IT", &names);
      operands.resize(2);
      return Finish(std::make_unique<BeginEnumNode>(names[0], std::move(operands[0].node),
                                                    std::move(operands[1].node)),
                    {&operands[0], &operands[1]});
    }
    case Token::kEnumKey:
    case Token::kEnumValue:
    case Token::kEnumFiles:
    case Token::kEnumDirectories: {
      Consume();
      std::vector<std::string> names;
      ParseArguments("I", &names);
      NodePtr node;
      if (token == Token::kEnumKey)
        node = std::make_unique<EnumKeyNode>(names[0]);
      else if (token == Token::kEnumValue)
        node = std::make_unique<EnumValueNode>(names[0]);
      else if (token == Token::kEnumFiles)
        node = std::make_unique<EnumFilesNode>(names[0]);
      else
        node = std::make_unique<EnumDirectoriesNode>(names[0]);
      return Finish(std::move(node), {});
    }
    default:
      break;
  }
  if (kind_ == FunctionKind::kStore) {
    if (const ActionForm* form =
            FindForm(std::begin(kStoreActions), std::end(kStoreActions), token)) {
      Consume();
      return MakeStatement(form->class_name, ParseArguments(form->signature, nullptr));
    }
  }
  if (kind_ == FunctionKind::kApply) {
    if (const ActionForm* form =
            FindForm(std::begin(kApplyActions), std::end(kApplyActions), token)) {
      Consume();
      return MakeStatement(form->class_name, ParseArguments(form->signature, nullptr));
    }
    switch (token) {
      case Token::kApplyFile:
      case Token::kApplyDirectory:
        Consume();
        return MakeStatement(token == Token::kApplyFile ? "ApplyFileNode" : "ApplyDirectoryNode",
                             ParseFileArguments());
      case Token::kPrintException:
        Consume();
        return ParsePrintStatement("PrintExceptionNode");
      case Token::kRegister: {
        Consume();
        std::vector<Tree> operands;
        operands.push_back(ParseOptionalParenText(true));
        return MakeStatement("RegisterNode", std::move(operands));
      }
      default:
        break;
    }
  }
  // Nothing: the empty statement.
  return Tree();
}

// Whether a statement of a plain function may begin with the token.
bool ScriptParser::CanStartStatement(Token token) {
  switch (token) {
    case Token::kEnd:
    case Token::kRightParen:
    case Token::kRightBrace:
    case Token::kComma:
    case Token::kAssign:
    case Token::kPlus:
    case Token::kEqual:
    case Token::kNotEqual:
    case Token::kAnd:
    case Token::kOr:
    case Token::kElse:
    case Token::kLocal:
    case Token::kOption:
    case Token::kDocExt:
    case Token::kApplyFile:
    case Token::kApplyDirectory:
    case Token::kPrintException:
    case Token::kRegister:
      return false;
    default:
      return !FindForm(std::begin(kStoreActions), std::end(kStoreActions), token) &&
             !FindForm(std::begin(kApplyActions), std::end(kApplyActions), token);
  }
}

bool ScriptParser::AllowsFlagQueries() const {
  return kind_ == FunctionKind::kPlain || kind_ == FunctionKind::kApply ||
         kind_ == FunctionKind::kValidate;
}

ScriptParser::Tree ScriptParser::ParseIdentifierUse() {
  const std::string name = token_text_;
  Consume();
  if (Peek() == Token::kLeftParen)
    return ParseCall(name);
  Tree variable = Finish(std::make_unique<VariableNode>(name), {});
  if (!Accept(Token::kAssign))
    return ParseTextChain(std::move(variable));
  Tree value = ParseExpression();
  return Finish(std::make_unique<AssignmentNode>(std::move(variable.node), std::move(value.node)),
                {&variable, &value});
}

ScriptParser::Tree ScriptParser::ParseCall(const std::string& name) {
  Expect(Token::kLeftParen);
  Tree arguments;
  if (Peek() != Token::kRightParen) {
    ListBuilder list(*this, &CommaNode::Make);
    list.Add(ParseExpression());
    while (Accept(Token::kComma))
      list.Add(ParseExpression());
    arguments = list.Take();
  }
  Expect(Token::kRightParen);
  Symbol* function = context_.FindOrAddFunction(name);
  const FunctionKind called = function->GetFunctionKind();
  if (called != FunctionKind::kPlain && called != kind_) {
    context_.ReportSyntaxError(kErrorKindMismatch);
    throw ParseEnd();
  }
  return Finish(std::make_unique<CallNode>(function, std::move(arguments.node)), {&arguments});
}

ScriptParser::Tree ScriptParser::ParseText() {
  return ParseTextChain(ParseTextAtom());
}

// "+" joins texts, grouping to the left.
ScriptParser::Tree ScriptParser::ParseTextChain(Tree first) {
  Tree text = std::move(first);
  while (Accept(Token::kPlus)) {
    Tree next = ParseTextAtom();
    text = Finish(std::make_unique<ConcatenationNode>(std::move(text.node), std::move(next.node)),
                  {&text, &next});
  }
  return text;
}

ScriptParser::Tree ScriptParser::ParseTextAtom() {
  const Token token = Peek();
  if (token == Token::kString) {
    // The literal without its first and last character.
    const std::string literal = token_text_.substr(1, token_text_.size() - 2);
    Consume();
    return Finish(std::make_unique<StringNode>(literal), {});
  }
  if (token == Token::kIdentifier) {
    const std::string name = token_text_;
    Consume();
    return Finish(std::make_unique<VariableNode>(name), {});
  }
  if (IsOsConstant(token)) {
    Consume();
    return Finish(MakeConstant(token), {});
  }
  if (IsPathConstant(token)) {
    Consume();
    return Finish(MakePathNode(token, context_.FindOrAddGlobal(PathKeyword(token))), {});
  }
  throw SyntaxFault();
}

ScriptParser::Tree ScriptParser::ParseBoolean() {
  const Token token = Peek();
  if (token != Token::kTrue && token != Token::kFalse)
    throw SyntaxFault();
  Consume();
  return Finish(std::make_unique<BooleanNode>(token == Token::kTrue), {});
}

ScriptParser::Tree ScriptParser::ParseConstant(bool (*is_kind)(Token)) {
  const Token token = Peek();
  if (!is_kind(token))
    throw SyntaxFault();
  Consume();
  return Finish(MakeConstant(token), {});
}

// "text" or "( text )"; when not required, the text may be left out.
ScriptParser::Tree ScriptParser::ParseOptionalParenText(bool required) {
  if (Accept(Token::kLeftParen)) {
    Tree text = ParseText();
    Expect(Token::kRightParen);
    return text;
  }
  if (!required && !StartsText(Peek()))
    return Tree();
  return ParseText();
}

// Print print-argument [, log-level], with or without parentheses.
ScriptParser::Tree ScriptParser::ParsePrintStatement(const char* class_name) {
  const bool parenthesised = Accept(Token::kLeftParen);
  std::vector<Tree> operands;
  const Token token = Peek();
  operands.push_back(token == Token::kTrue || token == Token::kFalse ? ParseBoolean()
                                                                     : ParseText());
  if (Accept(Token::kComma))
    operands.push_back(ParseConstant(&IsLogLevel));
  if (parenthesised)
    Expect(Token::kRightParen);
  return MakeStatement(class_name, std::move(operands));
}

std::vector<ScriptParser::Tree> ScriptParser::ParseArguments(const char* signature,
                                                             std::vector<std::string>* names) {
  std::vector<Tree> operands;
  Expect(Token::kLeftParen);
  ParseArgumentList(signature, operands, names, true);
  Expect(Token::kRightParen);
  // One entry per value the signature names, empty for each optional part left out.
  operands.resize(static_cast<size_t>(std::ranges::count_if(
      std::string_view(signature), [](char c) { return c == 'T' || c == 'B' || c == 'R'; })));
  return operands;
}

const char* ScriptParser::ParseArgumentList(const char* signature,
                                            std::vector<Tree>& operands,
                                            std::vector<std::string>* names,
                                            bool first) {
  const char* s = signature;
  while (*s && *s != ']') {
    if (*s == '[') {
      // An optional tail: taken when a comma follows (or, first of all, a value begins).
      const bool present =
          first ? Peek() == Token::kTrue || Peek() == Token::kFalse : Accept(Token::kComma);
      if (present) {
        s = ParseArgumentList(s + 1, operands, names, true);
      } else {
        for (int open = 0; *s; ++s) {
          if (*s == '[')
            ++open;
          else if (*s == ']' && --open == 0)
            break;
        }
      }
      if (*s == ']')
        ++s;
      continue;
    }
    if (!first)
      Expect(Token::kComma);
    first = false;
    switch (*s++) {
      case 'T':
        operands.push_back(ParseText());
        break;
      case 'B':
        operands.push_back(ParseBoolean());
        break;
      case 'R':
        operands.push_back(ParseConstant(&IsRegistryType));
        break;
      case 'I':
        names->push_back(ExpectIdentifier());
        break;
    }
  }
  return s;
}

// ApplyFile and ApplyDirectory: a name, then a new name, an overwrite mode or both.
std::vector<ScriptParser::Tree> ScriptParser::ParseFileArguments() {
  std::vector<Tree> operands(3);
  Expect(Token::kLeftParen);
  operands[0] = ParseText();
  if (Accept(Token::kComma)) {
    if (IsOverwriteMode(Peek())) {
      operands[2] = ParseConstant(&IsOverwriteMode);
    } else {
      operands[1] = ParseText();
      if (Accept(Token::kComma))
        operands[2] = ParseConstant(&IsOverwriteMode);
    }
  }
  Expect(Token::kRightParen);
  return operands;
}

ScriptParser::Tree ScriptParser::MakeStatement(const char* class_name, std::vector<Tree> operands) {
  std::vector<NodePtr> nodes;
  int depth = 0;
  for (auto& operand : operands) {
    depth = std::max(depth, operand.depth);
    nodes.push_back(std::move(operand.node));
  }
  Tree child{nullptr, depth};
  return Finish(StatementNode::Make(class_name, std::move(nodes)), {&child});
}

bool ParseSource(ParseContext& context) {
  static VirtualExclusiveAccess<CriticalSection> compile_lock;
  AutoExclusiveAccess guard(compile_lock);
  try {
    return ScriptParser(context).Parse() == 0;
  } catch (const QuorLexFatalError&) {
    context.ReportSyntaxError(kErrorParserInternal);
    return false;
  }
}

}  // namespace script
