// The parser of the script language: builds the tree of every function a source file defines
// and makes it the body of the function's symbol in the global table. Hand-written recursive
// descent over the grammar of the language; each of the five function kinds allows its own
// actions.
#ifndef SCRIPT_SCRIPT_PARSER_H_
#define SCRIPT_SCRIPT_PARSER_H_

#include <string>
#include <vector>

#include "script/nodes/node.h"
#include "script/symbol.h"
#include "script/tokens.h"

namespace script {

class ParseContext;

class ScriptParser {
 public:
  // Deepest nesting of constructs; deeper input fails without a message.
  static constexpr int kMaxNesting = 200;
  // Deepest tree the parser builds (long operator chains grow trees without nesting).
  static constexpr int kMaxTreeDepth = 500;

  explicit ScriptParser(ParseContext& context);
  ScriptParser(const ScriptParser&) = delete;
  ScriptParser& operator=(const ScriptParser&) = delete;

  // 0 when the input was accepted, non-zero when the parse failed. Syntax errors are reported
  // through the context. Throws QuorLexFatalError.
  int Parse();

 private:
  // A subtree and its depth.
  struct Tree {
    NodePtr node;
    int depth = 0;
  };
  class Nesting;
  class ListBuilder;

  Token Peek();
  void Consume() { have_token_ = false; }
  bool Accept(Token token);
  void Expect(Token token);
  std::string ExpectIdentifier();

  Tree Finish(NodePtr node, std::initializer_list<const Tree*> children);
  Tree FinishList(NodePtr node, int element_depth, int count);
  Tree Place(NodePtr node, int depth);

  void ParseProgram();
  void ParseOutsideFunction();
  void RecoverOutsideFunction();
  [[noreturn]] void RecoverAtSemicolon();
  void ParseFunctionDefinition();
  Tree ParseDeclarators();
  Tree ParseDeclarator();
  Tree ParseLocals();
  Tree ParseStatements();
  Tree ParseStatement();
  Tree ParseBlock();
  Tree ParseExpression();
  Tree ParseUnit();
  Tree ParsePrimary();
  Tree ParseIdentifierUse();
  Tree ParseCall(const std::string& name);
  Tree ParseText();
  Tree ParseTextChain(Tree first);
  Tree ParseTextAtom();
  Tree ParseBoolean();
  Tree ParseConstant(bool (*is_kind)(Token));
  Tree ParseOptionalParenText(bool required);
  Tree ParsePrintStatement(const char* class_name);
  // Parenthesised arguments by a signature: T text, B boolean, R registry type, I identifier;
  // "[...]" encloses an optional tail introduced by a comma. One entry per T, B or R, empty for
  // an optional part left out.
  std::vector<Tree> ParseArguments(const char* signature, std::vector<std::string>* names);
  const char* ParseArgumentList(const char* signature,
                                std::vector<Tree>& operands,
                                std::vector<std::string>* names,
                                bool first);
  std::vector<Tree> ParseFileArguments();
  Tree MakeStatement(const char* class_name, std::vector<Tree> operands);
  Tree ParseAction(Token token);
  bool AllowsFlagQueries() const;
  static bool CanStartStatement(Token token);

  ParseContext& context_;
  Token token_ = Token::kEnd;
  bool have_token_ = false;
  std::string token_text_;
  int32_t token_number_ = 0;
  FunctionKind kind_ = FunctionKind::kPlain;
  int nesting_ = 0;
};

// Parses the context's file under the process-wide compile lock; the scanner's fatal error is
// reported as syntax error 10. True when the parse accepted the input.
bool ParseSource(ParseContext& context);

}  // namespace script

#endif  // SCRIPT_SCRIPT_PARSER_H_
