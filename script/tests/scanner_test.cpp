#include <gtest/gtest.h>

#include <set>

#include "script/tests/compile_support.h"

namespace script {
namespace {

struct Scanned {
  std::vector<Token> tokens;
  std::vector<std::string> texts;
  std::vector<int32_t> lines;
  std::vector<std::string> errors;
  bool fatal = false;
};

Scanned Scan(const std::string& text) {
  Compiler compiler;
  compiler.provider.files[Compiler::kMain] = text;
  ParseContext context(compiler.environment, *compiler.table, Compiler::kMain);
  Scanned scanned;
  try {
    for (Token token; (token = context.NextToken()) != Token::kEnd;) {
      scanned.tokens.push_back(token);
      scanned.texts.push_back(token == Token::kNumber ? std::to_string(context.GetTokenNumber())
                                                      : context.GetTokenText());
      scanned.lines.push_back(context.GetLine());
    }
  } catch (const QuorLexFatalError&) {
    scanned.fatal = true;
  }
  scanned.errors = compiler.executor.calls;
  return scanned;
}

TEST(ScannerTest, EveryKeywordSpellingIsOneTokenPerGroup) {
  const std::vector<std::vector<const char*>> groups = {{"Function", "function"},
                                                        {"DetectFunction"},
                                                        {"StoreFunction"},
                                                        {"ApplyFunction"},
                                                        {"ValidateFunction"},
                                                        {"LOCAL", "Local", "local"},
                                                        {"IF", "If", "if"},
                                                        {"Else", "else"},
                                                        {"WHILE", "While", "while"},
                                                        {"BREAK", "Break", "break"},
                                                        {"Return", "return"},
                                                        {"Exit", "exit"},
                                                        {"AND", "And", "and"},
                                                        {"OR", "Or", "or"},
                                                        {"TRUE", "true"},
                                                        {"FALSE", "false"},
                                                        {"ApplyDirectory"},
                                                        {"ApplyFile"},
                                                        {"ApplyKey"},
                                                        {"ApplyMappedKey"},
                                                        {"ApplyMappedSubKeys"},
                                                        {"ApplyMappedValue"},
                                                        {"ApplySubKeys"},
                                                        {"ApplyValue"},
                                                        {"BeginEnum"},
                                                        {"DeleteKey"},
                                                        {"DeleteValue"},
                                                        {"Detect"},
                                                        {"DirectoryExists"},
                                                        {"DocExt"},
                                                        {"EnumDirectories"},
                                                        {"EnumFiles"},
                                                        {"EnumKey"},
                                                        {"EnumValue"},
                                                        {"Execute"},
                                                        {"FileExists"},
                                                        {"GetMappedPath"},
                                                        {"GetPlatform"},
                                                        {"MapPath"},
                                                        {"PrintException"},
                                                        {"Register"},
                                                        {"RetrieveValue"},
                                                        {"SetKey"},
                                                        {"SetValue"},
                                                        {"StoreDirectory"},
                                                        {"StoreFile"},
                                                        {"StoreKey"},
                                                        {"StoreMappedKey"},
                                                        {"StoreMappedSubKeys"},
                                                        {"StoreMappedValue"},
                                                        {"StoreSubKeys"},
                                                        {"StoreValue"},
                                                        {"ValueExists"},
                                                        {"KEYEXISTS", "KeyExists"},
                                                        {"LANGUAGE", "Language"},
                                                        {"LANGUAGES", "Languages"},
                                                        {"Message", "message"},
                                                        {"Option", "option"},
                                                        {"Print", "print"},
                                                        {"ALWAYS"},
                                                        {"NEWER"},
                                                        {"NEVER"},
                                                        {"GENERAL"},
                                                        {"MODERATE"},
                                                        {"DETAILED"},
                                                        {"VERY_DETAILED"},
                                                        {"STRING"},
                                                        {"DWORD"},
                                                        {"BINARY"},
                                                        {"EXPAND_STRING"},
                                                        {"MULTI_STRING"},
                                                        {"DWORD_LITTLE_ENDIAN"},
                                                        {"DWORD_BIG_ENDIAN"},
                                                        {"SYMBOLIC_LINK"},
                                                        {"RESOURCE_LIST"},
                                                        {"FULL_RESOURCE_DESCRIPTOR"},
                                                        {"RESOURCE_REQUIREMENTS_LIST"},
                                                        {"WIN95"},
                                                        {"WIN98"},
                                                        {"WINNT"},
                                                        {"WIN2000"},
                                                        {"WINME"},
                                                        {"WINXP"},
                                                        {"APPLICATIONPATH"},
                                                        {"SYSTEMPATH"},
                                                        {"WINDOWSPATH"},
                                                        {"NEW_APPLICATIONPATH"},
                                                        {"NEW_SYSTEMPATH"},
                                                        {"NEW_WINDOWSPATH"}};
  ASSERT_EQ(groups.size(), 89u);
  EXPECT_EQ(kKeywordGroupCount, 89);
  std::set<Token> seen;
  for (const auto& group : groups) {
    const Token token = FindKeyword(group[0]);
    EXPECT_TRUE(IsKeyword(token)) << group[0];
    EXPECT_TRUE(seen.insert(token).second) << group[0] << " shares a token";
    for (const char* spelling : group) {
      Scanned scanned = Scan(spelling);
      ASSERT_EQ(scanned.tokens.size(), 1u) << spelling;
      EXPECT_EQ(scanned.tokens[0], token) << spelling;
    }
  }
  for (const char* other : {"iF", "detectfunction", "storekey", "Storekey", "Win95", "wHILE", "If_",
                            "ELSE", "RETURN", "keyexists", "LOCALs", "dword"}) {
    EXPECT_EQ(Scan(other).tokens, std::vector<Token>{Token::kIdentifier}) << other;
  }
}

TEST(ScannerTest, TokensCommentsAndLines) {
  Scanned scanned = Scan(
      "x1 = \"C:\\Temp\\x\"; // comment\n"
      "/* block\n comment */ 42 == 7 != (a) , { } +\n"
      "\"unclosed\n"
      "y\n");
  const std::vector<Token> expected = {Token::kIdentifier, Token::kAssign,     Token::kString,
                                       Token::kSemicolon,  Token::kNumber,     Token::kEqual,
                                       Token::kNumber,     Token::kNotEqual,   Token::kLeftParen,
                                       Token::kIdentifier, Token::kRightParen, Token::kComma,
                                       Token::kLeftBrace,  Token::kRightBrace, Token::kPlus,
                                       Token::kString,     Token::kIdentifier};
  EXPECT_EQ(scanned.tokens, expected);
  EXPECT_EQ(scanned.texts[2], "\"C:\\Temp\\x\"");
  EXPECT_EQ(scanned.texts[4], "42");
  EXPECT_EQ(scanned.texts[15], "\"unclosed\n");
  EXPECT_EQ(scanned.lines[4], 3);
  // The line end inside an unclosed text is not counted: y is reported one line too low.
  EXPECT_EQ(scanned.lines[16], 4);
  EXPECT_TRUE(scanned.errors.empty());
}

TEST(ScannerTest, StrayCharactersAreReportedAndSkipped) {
  struct Case {
    const char* text;
    std::vector<Token> tokens;
    std::vector<std::string> errors;
  } cases[] = {
      {"-5", {Token::kNumber}, {"HandleSyntaxError(1, 1, C:\\Scripts\\Main.script)"}},
      {"a\rb",
       {Token::kIdentifier, Token::kIdentifier},
       {"HandleSyntaxError(1, 1, C:\\Scripts\\Main.script)"}},
      {"a\r\nb", {Token::kIdentifier, Token::kIdentifier}, {}},
      {" #include \"x\"",
       {Token::kIdentifier, Token::kString},
       {"HandleSyntaxError(1, 1, C:\\Scripts\\Main.script)"}},
      {"a /* never closed", {Token::kIdentifier}, {}},
      {"x // last line",
       {Token::kIdentifier, Token::kIdentifier, Token::kIdentifier},
       {"HandleSyntaxError(1, 1, C:\\Scripts\\Main.script)",
        "HandleSyntaxError(1, 1, C:\\Scripts\\Main.script)"}},
      {"\"open", {Token::kIdentifier}, {"HandleSyntaxError(1, 1, C:\\Scripts\\Main.script)"}},
      {"\n\n! \xE9",
       {},
       {"HandleSyntaxError(1, 3, C:\\Scripts\\Main.script)",
        "HandleSyntaxError(1, 3, C:\\Scripts\\Main.script)"}},
  };
  for (const auto& c : cases) {
    Scanned scanned = Scan(c.text);
    EXPECT_EQ(scanned.tokens, c.tokens) << c.text;
    EXPECT_EQ(scanned.errors, c.errors) << c.text;
  }
}

TEST(ScannerTest, OverlongTokensAreFatal) {
  EXPECT_TRUE(Scan(std::string(5000, 'a')).fatal);
  EXPECT_TRUE(Scan("\"" + std::string(5000, 'a') + "\"").fatal);
  EXPECT_TRUE(Scan("// " + std::string(5000, 'a') + "\n").fatal);
  EXPECT_TRUE(Scan("/* " + std::string(5000, 'a') + " */").fatal);
  Scanned fits = Scan(std::string(4000, 'a') + " /*" + std::string(4000, 'b') + "\n" +
                      std::string(4000, 'c') + "*/");
  EXPECT_FALSE(fits.fatal);
  EXPECT_EQ(fits.tokens.size(), 1u);
}

}  // namespace
}  // namespace script
