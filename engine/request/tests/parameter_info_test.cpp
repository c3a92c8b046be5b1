/*
 * Checks how request parameters are read from and written to the child elements of a Method
 * element. Read and Write wrap an XML archive around a small document, and most tests are tables
 * of input, result code and resulting values. Reading goes forward through the children in a fixed
 * order: an element of another name is not skipped, so the expected one counts as missing. Whether
 * the input could be read and whether the values are usable are separate questions, answered by
 * the archive's exception and by IsValid.
 */
#include "engine/request/parameter_info.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/request/kyv_file_parameter_infos.h"
#include "engine/request/multi_user_password_parameter_info.h"
#include "engine/request/password_parameter_info.h"
#include "engine/request/tests/options_fixture.h"
#include "platform/com/bstr.h"
#include "platform/win/error.h"
#include "shared/crypto/base64_format.h"
#include "shared/xml/xml_dom_element.h"

namespace {

using request_testing::OptionsManagerTest;

// Parameters are read from and written into a request's method element; the fixture's options
// manager holds the password key.
class ParameterInfoTest : public OptionsManagerTest {
 protected:
  // Reads `parameters` from <Method>`elements`</Method>; the XMLArchiveException code, or 0.
  int Read(ParameterInfo& parameters, const std::string& elements) {
    const XMLDOMDocument document = Load("<Method>" + elements + "</Method>");
    XMLArchive archive(document.GetDocumentElement(), true, false);
    try {
      // Whatever was read before an exception stays in parameters, so tests can also check the
      // values after a failure.
      parameters.Serialize(archive);
    } catch (const XMLArchiveException& e) {
      return e.GetCode();
    }
    return 0;
  }

  // The method element's children after writing `parameters`, as the transactions write them.
  std::string Write(ParameterInfo& parameters) {
    const XMLDOMDocument document = Load("<Method/>");
    XMLArchive archive(document.GetDocumentElement(), false, false);
    // Makes elements of the same name add up instead of replacing each other; a list of three File
    // values would otherwise not keep all three.
    archive.SetReplaceSameNamed(false);
    parameters.Serialize(archive);
    std::string xml =
        win::BstrToAnsi(win::UniqueBstr(document.GetDocumentElement().GetXml()).Get()).value();
    const std::string open = "<Method>";
    // With no children the element is given as a single empty tag, which does not start with the
    // plain opening tag, so the result is empty.
    if (xml.rfind(open, 0) != 0)
      return std::string();
    // Cuts the opening tag, 8 characters, from the front and the closing tag, 9 characters, from
    // the end.
    return xml.substr(open.size(), xml.size() - open.size() - std::string("</Method>").size());
  }

 private:
  static XMLDOMDocument Load(const std::string& text) {
    XMLDOMDocument document;
    // A document that does not parse is recorded as a failure along with its text, but the test
    // carries on.
    EXPECT_TRUE(document.LoadXML(win::AnsiToBstr(text))) << text;
    return document;
  }
};

// The parameter starts as true and the elements all say false, so false can only have come from
// the XML. Names are matched with case, and only the next element is looked at. A required
// parameter then fails, while an optional one keeps its starting value.
TEST_F(ParameterInfoTest, SingleValuesRequiredAndOptional) {
  const struct {
    const char* elements;
    bool optional;
    int code;
    bool value;
  } cases[] = {
      {"<Verify>false</Verify>", false, 0, false},
      {"<Verify>false</Verify>", true, 0, false},
      {"", false, XMLArchiveException::kReadFailed, true},
      {"", true, 0, true},
      {"<Other>false</Other><Verify>false</Verify>", false, XMLArchiveException::kReadFailed, true},
      {"<Other>false</Other><Verify>false</Verify>", true, 0, true},
      {"<verify>false</verify>", false, XMLArchiveException::kReadFailed, true},
      {"<verify>false</verify>", true, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.elements) + (c.optional ? " optional" : " required"));
    // The last argument is 1 for optional and 0 for required.
    TParameterInfo<bool> verify("Verify", true, c.optional ? 1 : 0);
    EXPECT_EQ(Read(verify, c.elements), c.code);
    EXPECT_EQ(verify.GetValue(), c.value);
  }
  TParameterInfo<bool> written("Verify", false, 0);
  EXPECT_EQ(Write(written), "<Verify>false</Verify>");
}

// An empty Path element counts as present and gives an empty path; only a missing or differently
// spelled one fails.
TEST_F(ParameterInfoTest, PathIsRequired) {
  const struct {
    const char* elements;
    int code;
    const char* path;
  } cases[] = {
      {"<Path>C:\\Data\\a.kyv</Path>", 0, "C:\\Data\\a.kyv"},
      {"<Path/>", 0, ""},
      {"", XMLArchiveException::kReadFailed, ""},
      {"<path>C:\\</path>", XMLArchiveException::kReadFailed, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.elements);
    PathParameterInfo path;
    EXPECT_EQ(Read(path, c.elements), c.code);
    EXPECT_EQ(path.GetPath(), c.path);
  }
  // The ampersand must be escaped on the way out, or the request would no longer parse.
  PathParameterInfo written("D:\\x & y");
  EXPECT_EQ(Write(written), "<Path>D:\\x &amp; y</Path>");
}

// Collects a run of elements from the current position and stops at the first other name, so the
// File after Other is not picked up. No match at all gives an empty list and no error.
TEST_F(ParameterInfoTest, MultiReadsConsecutiveElementsOfItsName) {
  const struct {
    const char* elements;
    std::vector<std::string> values;
  } cases[] = {
      {"<File>a</File><File>b</File><File>c</File><Other>d</Other><File>e</File>", {"a", "b", "c"}},
      {"<file>a</file><File>b</File>", {}},
      {"<Other>a</Other><File>b</File>", {}},
      {"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.elements);
    MultiParameterInfo<> files("File");
    EXPECT_EQ(Read(files, c.elements), 0);
    EXPECT_EQ(std::vector<std::string>(files.GetValues().begin(), files.GetValues().end()),
              c.values);
  }
  MultiParameterInfo<> written("File");
  EXPECT_EQ(Write(written), "");
  // The repeated value must be written twice: a list keeps its duplicates and its order.
  written.GetValues() = {"a", "a", "b"};
  EXPECT_EQ(Write(written), "<File>a</File><File>a</File><File>b</File>");
}

// "secret" under the default key, as a client sends it.
constexpr char kSecretBase64[] = "vkWS2ZOU5cg=";

TEST_F(ParameterInfoTest, PasswordIsReadAsCipherBytesAndDecryptedWithTheKey) {
  // 264 bytes are 33 whole blocks of 8, so this row is refused for its length and not for an
  // incomplete block.
  const std::string too_long = Base64Format(false).Encode(std::string(264, 'x').data(), 264);
  // A missing and an empty password are both accepted and leave none held. Text that is no base64,
  // or too much of it, fails the read.
  const struct {
    std::string elements;
    int code;
    bool held;
    const char* plain;
  } cases[] = {
      {std::string("<Password>") + kSecretBase64 + "</Password>", 0, true, "secret"},
      {"<Password></Password>", 0, false, ""},
      {"", 0, false, ""},
      {"<Path>C:\\</Path>", 0, false, ""},
      {"<Password>not*base64</Password>", XMLArchiveException::kReadFailed, false, ""},
      {"<Password>" + too_long + "</Password>", XMLArchiveException::kReadFailed, false, ""},
      // Cipher bytes that are no whole DES block decrypt to nothing rather than past the end.
      {"<Password>AQID</Password>", 0, true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.elements);
    PasswordParameterInfo password;
    EXPECT_EQ(Read(password, c.elements), c.code);
    // Reading only stores the cipher bytes and does not decrypt them. That is why the row with an
    // incomplete block reads without error and is held, yet yields an empty plain text.
    EXPECT_EQ(password.GetPassword().IsValid(), c.held);
    EXPECT_EQ(password.GetPlainPassword(), c.plain);
  }
}

TEST_F(ParameterInfoTest, PasswordIsWrittenOnlyAsCipherBytes) {
  // With no password held, no element is written at all, not even an empty one.
  PasswordParameterInfo empty;
  EXPECT_EQ(Write(empty), "");
  // Encrypting the same text with the same key gives the same bytes each time, so the output can
  // be compared with a constant. The fixture's manager supplies both cipher and key.
  PasswordParameterInfo secret(
      EncryptedString("secret", Manager().GetCipher(), Manager().GetKey()));
  EXPECT_EQ(Write(secret), std::string("<Password>") + kSecretBase64 + "</Password>");
  EXPECT_EQ(secret.GetPlainPassword(), "secret");
}

TEST_F(ParameterInfoTest, ErrorInfoFromASystemError) {
  // ERROR_INVALID_PARAMETER is 87, the number expected below.
  const ParameterErrorInfo error{SystemError(win::ERROR_INVALID_PARAMETER)};
  EXPECT_EQ(error.GetErrorCode(), 87);
  // Compared with the system's own message for 87, so the test does not depend on its wording.
  EXPECT_EQ(error.GetFaultString(), SystemError(87).Message());
  EXPECT_TRUE(error.IsFault());
  EXPECT_EQ(error.GetDetail(), nullptr);
  EXPECT_FALSE(ParameterErrorInfo().IsFault());
}

TEST_F(ParameterInfoTest, CreateKYVFileMediaAndValidity) {
  using P = CreateKYVFileParameterInfo;
  // A missing media type means the default media, but an unknown one reads without error as not
  // given and makes the parameters invalid. A size of -1 and an empty path are likewise read and
  // then rejected by IsValid. In the last row the missing path ends the read before the media type
  // is reached, so that stays not given.
  const struct {
    const char* elements;
    int code;
    std::int32_t media;
    std::int32_t size;
    bool valid;
  } cases[] = {
      {"<Path>C:\\a.kyv</Path>", 0, P::kDefaultMedia, 0, true},
      {"<Path>C:\\a.kyv</Path><MediaType>Default media</MediaType>", 0, P::kDefaultMedia, 0, true},
      {"<Path>C:\\a.kyv</Path><MediaType>FlatFile</MediaType>", 0, P::kFlatFile, 0, true},
      {"<Path>C:\\a.kyv</Path><MediaType>Spanning</MediaType><SpanningSizeKB>1440"
       "</SpanningSizeKB>",
       0, P::kSpanned, 1440, true},
      // Clients leave the size out for spanned media of no fixed size.
      {"<Path>C:\\a.kyv</Path><MediaType>Spanning</MediaType>", 0, P::kSpanned, 0, true},
      {"<Path>C:\\a.kyv</Path><MediaType>Spanning</MediaType><SpanningSizeKB>-1"
       "</SpanningSizeKB>",
       0, P::kSpanned, -1, false},
      {"<Path>C:\\a.kyv</Path><MediaType>Tape</MediaType>", 0, P::kNotGiven, 0, false},
      {"<Path></Path>", 0, P::kDefaultMedia, 0, false},
      {"<MediaType>FlatFile</MediaType>", XMLArchiveException::kReadFailed, P::kNotGiven, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.elements);
    CreateKYVFileParameterInfo parameters;
    EXPECT_EQ(Read(parameters, c.elements), c.code);
    EXPECT_EQ(parameters.GetMediaType(), c.media);
    EXPECT_EQ(parameters.GetSpanningSize(), c.size);
    EXPECT_EQ(parameters.IsValid(), c.valid);
  }
}

// Order matters because reading never goes back: an optional element written too early or too late
// would be taken as missing.
TEST_F(ParameterInfoTest, CreateKYVFileIsWrittenInTheOrderItIsRead) {
  CreateKYVFileParameterInfo read;
  ASSERT_EQ(Read(read, std::string("<Path>C:\\a.kyv</Path><MediaType>FlatFile</MediaType>") +
                           "<Password>" + kSecretBase64 +
                           "</Password><KYVFileTitle>Ann</KYVFileTitle>"
                           "<KYVFileDesc>to the new PC</KYVFileDesc><Verify>true</Verify>"
                           "<Modify>true</Modify>"),
            0);
  // The output has one element more than the input, since a spanning size of 0 is written even for
  // a flat file.
  const std::string written = Write(read);
  EXPECT_EQ(written, std::string("<Path>C:\\a.kyv</Path><MediaType>FlatFile</MediaType>"
                                 "<SpanningSizeKB>0</SpanningSizeKB><Password>") +
                         kSecretBase64 +
                         "</Password><KYVFileTitle>Ann</KYVFileTitle>"
                         "<KYVFileDesc>to the new PC</KYVFileDesc><Verify>true</Verify>"
                         "<Modify>true</Modify>");
  // Reading the output into a second object shows that the added size does not disturb the
  // elements after it.
  CreateKYVFileParameterInfo again;
  ASSERT_EQ(Read(again, written), 0);
  EXPECT_EQ(again.GetMediaType(), CreateKYVFileParameterInfo::kFlatFile);
  EXPECT_EQ(again.GetPassword().Decrypt(Manager().GetCipher(), Manager().GetKey()), "secret");
  EXPECT_EQ(again.GetTitle(), "Ann");
  EXPECT_EQ(again.GetDescription(), "to the new PC");
  EXPECT_TRUE(again.GetVerify());
  EXPECT_TRUE(again.GetModify());
}

TEST_F(ParameterInfoTest, LoadKYVFileNeedsAPath) {
  LoadKYVFileParameterInfo absent;
  EXPECT_EQ(Read(absent, "<Verify>true</Verify>"), XMLArchiveException::kReadFailed);
  LoadKYVFileParameterInfo empty;
  // An empty path passes the read and is caught only by IsValid, so a caller has to check both.
  EXPECT_EQ(Read(empty, "<Path></Path>"), 0);
  EXPECT_FALSE(empty.IsValid());
  LoadKYVFileParameterInfo given;
  EXPECT_EQ(Read(given, "<Path>C:\\a.kyv</Path>"), 0);
  EXPECT_TRUE(given.IsValid());
  EXPECT_FALSE(given.GetVerify());
  // Verify was absent and defaults to false, but it is written out all the same.
  EXPECT_EQ(Write(given), "<Path>C:\\a.kyv</Path><Verify>false</Verify>");
}

// The element found decides the rule: Password means given, Random means random, neither means no
// password. The classes are bits: clearing Uppercase takes 15 to 14, so it is 1, and clearing
// Digits and Punctuation leaves 3, so Lowercase is 2.
TEST_F(ParameterInfoTest, MultiUserPasswordRulesAreReadAndWrittenBack) {
  using P = MultiUserPasswordParameterInfo;
  // In the order in which the attributes are written, so that whole outputs can be compared as
  // text.
  const std::string all_classes =
      "Digits=\"true\" Lowercase=\"true\" Punctuation=\"true\" Uppercase=\"true\"";
  const struct {
    std::string elements;
    P::Rule rule;
    std::uint32_t classes;
    std::string written;
  } cases[] = {
      // Neither a password nor a random rule: no password.
      {"", P::kNoPassword, 7, "<UserMustChange>true</UserMustChange>"},
      {"<UserMustChange>false</UserMustChange>", P::kNoPassword, 7,
       "<UserMustChange>false</UserMustChange>"},
      {std::string("<Password>") + kSecretBase64 + "</Password>", P::kGivenPassword, 7,
       std::string("<UserMustChange>true</UserMustChange><Password>") + kSecretBase64 +
           "</Password>"},
      // An absent class attribute counts as true: all four, not the default three.
      {"<Random/>", P::kRandomPassword, 15,
       "<UserMustChange>true</UserMustChange><Random " + all_classes +
           " Length=\"8\"><Characters/></Random>"},
      {"<Random Uppercase=\"false\"/>", P::kRandomPassword, 14,
       "<UserMustChange>true</UserMustChange><Random Digits=\"true\" Lowercase=\"true\" "
       "Punctuation=\"true\" Uppercase=\"false\" Length=\"8\"><Characters/></Random>"},
      {"<UserMustChange>false</UserMustChange><Random Digits=\"false\" Punctuation=\"false\" "
       "Length=\"20\"><Characters>#!</Characters></Random>",
       P::kRandomPassword, 3,
       "<UserMustChange>false</UserMustChange><Random Digits=\"false\" Lowercase=\"true\" "
       "Punctuation=\"false\" Uppercase=\"true\" Length=\"20\"><Characters>#!</Characters>"
       "</Random>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.elements);
    P parameters;
    ASSERT_EQ(Read(parameters, c.elements), 0);
    EXPECT_EQ(parameters.GetRule(), c.rule);
    EXPECT_EQ(parameters.GetClasses(), c.classes);
    // The written form spells out what the input left to defaults, such as the must-change flag,
    // the length of 8 and an empty Characters element.
    EXPECT_EQ(Write(parameters), c.written);
  }
}

TEST_F(ParameterInfoTest, AMultiUserPasswordLengthOutsideOneTo127IsRefused) {
  // Takes the values on both sides of each limit: 0 and 1, 127 and 128, along with a negative and
  // the largest 32-bit number.
  for (const char* length : {"0", "-1", "128", "2147483647", "1", "127"}) {
    SCOPED_TRACE(length);
    MultiUserPasswordParameterInfo parameters;
    const int code = Read(parameters, std::string("<Random Length=\"") + length + "\"/>");
    const int value = std::stoi(length);
    if (value >= 1 && value <= 127) {
      EXPECT_EQ(code, 0);
      EXPECT_EQ(parameters.GetLength(), value);
    } else {
      EXPECT_EQ(code, XMLArchiveException::kReadFailed);
      // The refused number is not stored, and the length keeps its default of 8.
      EXPECT_EQ(parameters.GetLength(), 8);
    }
  }
}

// Here "its" means the target's own: copying takes over length, classes and characters, but
// neither the rule nor the must-change flag.
TEST_F(ParameterInfoTest, AMultiUserPasswordCopyKeepsItsRuleAndFlag) {
  MultiUserPasswordParameterInfo random;
  ASSERT_EQ(Read(random,
                 "<UserMustChange>false</UserMustChange><Random Length=\"9\">"
                 "<Characters>x</Characters></Random>"),
            0);
  const MultiUserPasswordParameterInfo copy(random);
  // The source holds the random rule and a false flag, while the copy has the defaults, no
  // password and true. Code that needs them in a copy has to set them itself.
  EXPECT_EQ(copy.GetRule(), MultiUserPasswordParameterInfo::kNoPassword);
  EXPECT_TRUE(copy.GetUserMustChange());
  EXPECT_EQ(copy.GetLength(), 9);
  EXPECT_EQ(copy.GetClasses(), 15u);
  EXPECT_EQ(copy.GetCharacters(), "x");
  MultiUserPasswordParameterInfo assigned;
  // This rule differs both from the default and from the source's, so finding it after the
  // assignment proves that the target's own was kept.
  assigned.SetRule(MultiUserPasswordParameterInfo::kGivenPassword);
  assigned = random;
  EXPECT_EQ(assigned.GetRule(), MultiUserPasswordParameterInfo::kGivenPassword);
  EXPECT_EQ(assigned.GetLength(), 9);
}

}  // namespace
