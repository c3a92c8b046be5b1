#include "script/tokens.h"

#include <algorithm>
#include <array>
#include <utility>

namespace script {
namespace {

using Spelling = std::pair<std::string_view, Token>;

// Control words accept the spellings listed; action words are CamelCase only (six have an
// upper-case or lower-case twin); constants are upper case only.
constexpr Spelling kSpellings[] = {
    {"Function", Token::kFunction},
    {"function", Token::kFunction},
    {"DetectFunction", Token::kDetectFunction},
    {"StoreFunction", Token::kStoreFunction},
    {"ApplyFunction", Token::kApplyFunction},
    {"ValidateFunction", Token::kValidateFunction},
    {"LOCAL", Token::kLocal},
    {"Local", Token::kLocal},
    {"local", Token::kLocal},
    {"IF", Token::kIf},
    {"If", Token::kIf},
    {"if", Token::kIf},
    {"Else", Token::kElse},
    {"else", Token::kElse},
    {"WHILE", Token::kWhile},
    {"While", Token::kWhile},
    {"while", Token::kWhile},
    {"BREAK", Token::kBreak},
    {"Break", Token::kBreak},
    {"break", Token::kBreak},
    {"Return", Token::kReturn},
    {"return", Token::kReturn},
    {"Exit", Token::kExit},
    {"exit", Token::kExit},
    {"AND", Token::kAnd},
    {"And", Token::kAnd},
    {"and", Token::kAnd},
    {"OR", Token::kOr},
    {"Or", Token::kOr},
    {"or", Token::kOr},
    {"TRUE", Token::kTrue},
    {"true", Token::kTrue},
    {"FALSE", Token::kFalse},
    {"false", Token::kFalse},
    {"ApplyDirectory", Token::kApplyDirectory},
    {"ApplyFile", Token::kApplyFile},
    {"ApplyKey", Token::kApplyKey},
    {"ApplyMappedKey", Token::kApplyMappedKey},
    {"ApplyMappedSubKeys", Token::kApplyMappedSubKeys},
    {"ApplyMappedValue", Token::kApplyMappedValue},
    {"ApplySubKeys", Token::kApplySubKeys},
    {"ApplyValue", Token::kApplyValue},
    {"BeginEnum", Token::kBeginEnum},
    {"DeleteKey", Token::kDeleteKey},
    {"DeleteValue", Token::kDeleteValue},
    {"Detect", Token::kDetect},
    {"DirectoryExists", Token::kDirectoryExists},
    {"DocExt", Token::kDocExt},
    {"EnumDirectories", Token::kEnumDirectories},
    {"EnumFiles", Token::kEnumFiles},
    {"EnumKey", Token::kEnumKey},
    {"EnumValue", Token::kEnumValue},
    {"Execute", Token::kExecute},
    {"FileExists", Token::kFileExists},
    {"GetMappedPath", Token::kGetMappedPath},
    {"GetPlatform", Token::kGetPlatform},
    {"MapPath", Token::kMapPath},
    {"PrintException", Token::kPrintException},
    {"Register", Token::kRegister},
    {"RetrieveValue", Token::kRetrieveValue},
    {"SetKey", Token::kSetKey},
    {"SetValue", Token::kSetValue},
    {"StoreDirectory", Token::kStoreDirectory},
    {"StoreFile", Token::kStoreFile},
    {"StoreKey", Token::kStoreKey},
    {"StoreMappedKey", Token::kStoreMappedKey},
    {"StoreMappedSubKeys", Token::kStoreMappedSubKeys},
    {"StoreMappedValue", Token::kStoreMappedValue},
    {"StoreSubKeys", Token::kStoreSubKeys},
    {"StoreValue", Token::kStoreValue},
    {"ValueExists", Token::kValueExists},
    {"KEYEXISTS", Token::kKeyExists},
    {"KeyExists", Token::kKeyExists},
    {"LANGUAGE", Token::kLanguage},
    {"Language", Token::kLanguage},
    {"LANGUAGES", Token::kLanguages},
    {"Languages", Token::kLanguages},
    {"Message", Token::kMessage},
    {"message", Token::kMessage},
    {"Option", Token::kOption},
    {"option", Token::kOption},
    {"Print", Token::kPrint},
    {"print", Token::kPrint},
    {"ALWAYS", Token::kAlways},
    {"NEWER", Token::kNewer},
    {"NEVER", Token::kNever},
    {"GENERAL", Token::kGeneral},
    {"MODERATE", Token::kModerate},
    {"DETAILED", Token::kDetailed},
    {"VERY_DETAILED", Token::kVeryDetailed},
    {"STRING", Token::kStringType},
    {"DWORD", Token::kDwordType},
    {"BINARY", Token::kBinaryType},
    {"EXPAND_STRING", Token::kExpandStringType},
    {"MULTI_STRING", Token::kMultiStringType},
    {"DWORD_LITTLE_ENDIAN", Token::kDwordLittleEndianType},
    {"DWORD_BIG_ENDIAN", Token::kDwordBigEndianType},
    {"SYMBOLIC_LINK", Token::kSymbolicLinkType},
    {"RESOURCE_LIST", Token::kResourceListType},
    {"FULL_RESOURCE_DESCRIPTOR", Token::kFullResourceDescriptorType},
    {"RESOURCE_REQUIREMENTS_LIST", Token::kResourceRequirementsListType},
    {"WIN95", Token::kWin95},
    {"WIN98", Token::kWin98},
    {"WINNT", Token::kWinNt},
    {"WIN2000", Token::kWin2000},
    {"WINME", Token::kWinMe},
    {"WINXP", Token::kWinXp},
    {"APPLICATIONPATH", Token::kApplicationPath},
    {"SYSTEMPATH", Token::kSystemPath},
    {"WINDOWSPATH", Token::kWindowsPath},
    {"NEW_APPLICATIONPATH", Token::kNewApplicationPath},
    {"NEW_SYSTEMPATH", Token::kNewSystemPath},
    {"NEW_WINDOWSPATH", Token::kNewWindowsPath},
};

constexpr auto kSorted = [] {
  std::array<Spelling, std::size(kSpellings)> sorted{};
  std::copy(std::begin(kSpellings), std::end(kSpellings), sorted.begin());
  std::sort(sorted.begin(), sorted.end());
  return sorted;
}();

}  // namespace

Token FindKeyword(std::string_view word) {
  auto it = std::lower_bound(kSorted.begin(), kSorted.end(), word,
                             [](const Spelling& s, std::string_view w) { return s.first < w; });
  return it != kSorted.end() && it->first == word ? it->second : Token::kIdentifier;
}

}  // namespace script
