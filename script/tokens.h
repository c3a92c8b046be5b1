// The tokens of the script language: punctuation, identifiers, texts, numbers and the 89
// keyword groups (each group is one token, whatever spelling of it a script uses).
#ifndef SCRIPT_TOKENS_H_
#define SCRIPT_TOKENS_H_

#include <string_view>

namespace script {

enum class Token {
  kEnd = 0,
  kIdentifier,
  kString,
  kNumber,
  kLeftParen,
  kRightParen,
  kPlus,
  kComma,
  kSemicolon,
  kAssign,
  kLeftBrace,
  kRightBrace,
  kEqual,
  kNotEqual,
  // Control words.
  kFunction,
  kDetectFunction,
  kStoreFunction,
  kApplyFunction,
  kValidateFunction,
  kLocal,
  kIf,
  kElse,
  kWhile,
  kBreak,
  kReturn,
  kExit,
  kAnd,
  kOr,
  kTrue,
  kFalse,
  // Action words.
  kApplyDirectory,
  kApplyFile,
  kApplyKey,
  kApplyMappedKey,
  kApplyMappedSubKeys,
  kApplyMappedValue,
  kApplySubKeys,
  kApplyValue,
  kBeginEnum,
  kDeleteKey,
  kDeleteValue,
  kDetect,
  kDirectoryExists,
  kDocExt,
  kEnumDirectories,
  kEnumFiles,
  kEnumKey,
  kEnumValue,
  kExecute,
  kFileExists,
  kGetMappedPath,
  kGetPlatform,
  kMapPath,
  kPrintException,
  kRegister,
  kRetrieveValue,
  kSetKey,
  kSetValue,
  kStoreDirectory,
  kStoreFile,
  kStoreKey,
  kStoreMappedKey,
  kStoreMappedSubKeys,
  kStoreMappedValue,
  kStoreSubKeys,
  kStoreValue,
  kValueExists,
  kKeyExists,
  kLanguage,
  kLanguages,
  kMessage,
  kOption,
  kPrint,
  // Constants.
  kAlways,
  kNewer,
  kNever,
  kGeneral,
  kModerate,
  kDetailed,
  kVeryDetailed,
  kStringType,
  kDwordType,
  kBinaryType,
  kExpandStringType,
  kMultiStringType,
  kDwordLittleEndianType,
  kDwordBigEndianType,
  kSymbolicLinkType,
  kResourceListType,
  kFullResourceDescriptorType,
  kResourceRequirementsListType,
  kWin95,
  kWin98,
  kWinNt,
  kWin2000,
  kWinMe,
  kWinXp,
  kApplicationPath,
  kSystemPath,
  kWindowsPath,
  kNewApplicationPath,
  kNewSystemPath,
  kNewWindowsPath,
};

constexpr int kKeywordGroupCount =
    static_cast<int>(Token::kNewWindowsPath) - static_cast<int>(Token::kFunction) + 1;

// The keyword token of an exact spelling; kIdentifier when the word is no keyword.
Token FindKeyword(std::string_view word);

inline bool IsKeyword(Token token) {
  return token >= Token::kFunction;
}

}  // namespace script

#endif  // SCRIPT_TOKENS_H_
