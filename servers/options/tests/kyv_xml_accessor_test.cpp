#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/com/bstr.h"
#include "platform/com/runtime.h"
#include "platform/com/variant.h"
#include "platform/res/resource.h"
#include "platform/win/files.h"
#include "servers/options/kyv_xml_access_interfaces.h"
#include "servers/options/tests/options_machine.h"
#include "shared/paths/file_path.h"

namespace {

using options_testing::HostOf;
using options_testing::kProgramFolder;
using options_testing::OptionsMachineTest;
using options_testing::ReadHostFile;
using options_testing::WriteHostFile;
using win::ComPtr;
using win::HRESULT;
using win::UniqueBstr;

UniqueBstr B(const char* text) {
  return UniqueBstr(win::AnsiToBstr(text));
}

std::string Ansi(const UniqueBstr& text) {
  return win::BstrToAnsi(text.Get()).value_or("?");
}

constexpr char kDefaults[] =
    "<?xml version=\"1.0\" encoding=\"LATIN1\"?>\n"
    "<KYVOptions>\n"
    "  <General>\n"
    "    <Option Name=\"Retries\" min=\"1\" max=\"10\"><Value>3</Value><Type>INTEGER</Type>"
    "<DisplayName>Retries</DisplayName></Option>\n"
    "    <Option Name=\"Timeout\" min=\"5\" max=\"5\"><Value>30</Value><Type>INTEGER</Type>"
    "<DisplayName>Timeout</DisplayName></Option>\n"
    "    <Option Name=\"LogFile\"><Value>kyv.log</Value><Type>STRING</Type>"
    "<DisplayName>Log file</DisplayName></Option>\n"
    "  </General>\n"
    "  <Expert IsAdvanced=\"True\">\n"
    "    <Option Name=\"Verbose\"><Value>0</Value><Type>BOOLEAN</Type>"
    "<DisplayName>Verbose</DisplayName></Option>\n"
    "  </Expert>\n"
    "</KYVOptions>\n";

class AccessorTest : public OptionsMachineTest {
 protected:
  ComPtr<IKYVXMLAccessor2> NewAccessor() {
    ComPtr<IKYVXMLAccessor2> accessor;
    EXPECT_EQ(win::CoCreateInstance(CLSID_KYVXMLAccessor, nullptr, win::CLSCTX_INPROC_SERVER,
                                    IKYVXMLAccessor2::kIid, accessor.ReleaseAndGetVoidAddressOf()),
              win::S_OK);
    return accessor;
  }

  std::string PathOf(IKYVXMLAccessor2* accessor) {
    UniqueBstr path;
    EXPECT_EQ(accessor->GetFile(path.ReleaseAndGetAddressOf()), win::S_OK);
    return Ansi(path);
  }

  std::filesystem::path OptionsFileAt(const std::string& place) {
    return HostOf(place + "\\VRNLOptions.xml");
  }
};

TEST_F(AccessorTest, RegistersItsClassesUnderTheirProgIds) {
  const std::pair<const char16_t*, win::CLSID> cases[] = {
      {u"KYVXMLAccess.KYVXMLAccessor", CLSID_KYVXMLAccessor},
      {u"KYVXMLAccess.KYVXMLAccessor.1", CLSID_KYVXMLAccessor},
      {u"KYVXMLAccess.KYVXMLAccessor.2", CLSID_KYVXMLAccessor},
      {u"KYVXMLAccess.KYVOptionIterator", CLSID_KYVOptionIterator},
      {u"KYVXMLAccess.KYVOption.1", CLSID_KYVOption},
  };
  for (const auto& [prog_id, clsid] : cases) {
    win::CLSID found{};
    EXPECT_EQ(win::CLSIDFromProgID(prog_id, &found), win::S_OK);
    EXPECT_TRUE(found == clsid);
  }
}

TEST_F(AccessorTest, ServerTextsComeFromItsStringTable) {
  const auto server = win::HostToWindowsPath(server_folder_ / "KYVXMLAccess.dll");
  ASSERT_TRUE(server);
  win::HMODULE module = win::LoadLibrary(server->c_str());
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(win::LoadStringText(module, 100), "KYVXMLAccess");
  EXPECT_EQ(win::LoadStringText(module, 102), "KYVXMLAccessor Class");
  EXPECT_EQ(win::LoadStringText(module, 103), "LATIN1");
  win::FreeLibrary(module);
}

// With no options file anywhere, the file is placed at the first place that can hold it, and
// exists on disk only once saved.
TEST_F(AccessorTest, SetFileFindsAPlaceAndWritesNothingUntilSave) {
  const std::string documents = FilePath::GetPersonalFolder().GetString();
  const std::string temporary = FilePath::GetTempDirectory().GetString();
  ASSERT_FALSE(documents.empty());
  ASSERT_FALSE(temporary.empty());
  struct Case {
    const char* app_path;
    bool remove_documents;
    std::string expected_folder;
  } const cases[] = {
      {kProgramFolder, false, kProgramFolder},
      {"C:\\Missing Folder", false, documents},
      {"C:\\Missing Folder", true, temporary},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected_folder);
    options_testing::SetAppPath(c.app_path);
    if (c.remove_documents)
      std::filesystem::remove_all(HostOf(documents));
    const std::filesystem::path expected = OptionsFileAt(c.expected_folder);
    std::filesystem::remove(expected);
    ComPtr<IKYVXMLAccessor2> accessor = NewAccessor();
    ASSERT_EQ(accessor->SetFile(nullptr), win::S_OK);
    EXPECT_EQ(PathOf(accessor.Get()), c.expected_folder + "\\VRNLOptions.xml");
    EXPECT_FALSE(std::filesystem::exists(expected));
    win::LONG saved = 0;
    EXPECT_EQ(accessor->Save(&saved), win::S_OK);
    EXPECT_EQ(saved, 1);
    EXPECT_TRUE(std::filesystem::exists(expected));
    accessor->SetAutoSaving(0);
  }
}

TEST_F(AccessorTest, SavedFileHoldsTheMergedDefaultsLaidOutAsTheTemplate) {
  WriteDefaults(
      "<KYVOptions><General><Option Name=\"Retries\"><Value>3</Value><Type>INTEGER</Type>"
      "<DisplayName>Retries</DisplayName></Option></General></KYVOptions>");
  ComPtr<IKYVXMLAccessor2> accessor = NewAccessor();
  ASSERT_EQ(accessor->SetFile(B("").Get()), win::S_OK);
  win::LONG saved = 0;
  ASSERT_EQ(accessor->Save(&saved), win::S_OK);
  EXPECT_EQ(ReadHostFile(OptionsFileAt(kProgramFolder)),
            "<?xml version=\"1.0\" encoding=\"LATIN1\"?>\r\n"
            "<KYVOptions>\n"
            "\t<General>\n"
            "\t\t<Option Name=\"Retries\">\n"
            "\t\t\t<Value>3</Value>\n"
            "\t\t\t<Type>INTEGER</Type>\n"
            "\t\t\t<DisplayName>Retries</DisplayName></Option></General></KYVOptions>\r\n");
}

TEST_F(AccessorTest, ValuesReadAsTheFileTypesThem) {
  WriteHostFile(OptionsFileAt(kProgramFolder),
                "<KYVOptions><G>"
                "<Option Name=\"Count\"><Value>12abc</Value><Type>integer</Type></Option>"
                "<Option Name=\"Letters\"><Value>abc</Value><Type>INTEGER</Type></Option>"
                "<Option Name=\"Word\"><Value>true</Value><Type>boolean</Type></Option>"
                "<Option Name=\"Bad\"><Value>1</Value><Type>bool</Type></Option>"
                "<Option Name=\"Text\"><Value>hello</Value><Type>STRING</Type></Option>"
                "<Option min=\"1\" Name=\"Hidden\"><Value>7</Value><Type>INTEGER</Type></Option>"
                "</G></KYVOptions>");
  ComPtr<IKYVXMLAccessor2> accessor = NewAccessor();
  ASSERT_EQ(accessor->SetFile(nullptr), win::S_OK);
  accessor->SetAutoSaving(0);
  win::LONG number = -1;
  EXPECT_EQ(accessor->GetIntOption(B("COUNT").Get(), &number), win::S_OK);
  EXPECT_EQ(number, 12);
  EXPECT_EQ(accessor->GetIntOption(B("Letters").Get(), &number), win::S_OK);
  EXPECT_EQ(number, 0);
  win::VARIANT_BOOL flag = 5;
  EXPECT_EQ(accessor->GetBoolOption(B("Word").Get(), &flag), win::S_OK);
  EXPECT_EQ(flag, win::VARIANT_FALSE);
  EXPECT_EQ(accessor->GetBoolOption(B("Bad").Get(), &flag), win::E_INVALIDARG);
  UniqueBstr text;
  EXPECT_EQ(accessor->GetStringOption(B("Text").Get(), text.ReleaseAndGetAddressOf()), win::S_OK);
  EXPECT_EQ(Ansi(text), "hello");
  EXPECT_EQ(accessor->GetStringOption(B("Count").Get(), text.ReleaseAndGetAddressOf()),
            win::E_INVALIDARG);
  // Lookups by name read the first attribute; the iterator still lists the option.
  EXPECT_EQ(accessor->GetIntOption(B("Hidden").Get(), &number), win::E_INVALIDARG);
  win::LONG count = 0;
  EXPECT_EQ(accessor->GetCount(1, &count), win::S_OK);
  EXPECT_EQ(count, 5);
}

TEST_F(AccessorTest, SettersCheckTypesAndClampIntoTheDefaultsRanges) {
  WriteDefaults(kDefaults);
  ComPtr<IKYVXMLAccessor2> accessor = NewAccessor();
  ASSERT_EQ(accessor->SetFile(nullptr), win::S_OK);
  win::LONG number = 0;
  EXPECT_EQ(accessor->SetIntOption(B("Retries").Get(), 50), win::S_OK);
  EXPECT_EQ(accessor->GetIntOption(B("Retries").Get(), &number), win::S_OK);
  EXPECT_EQ(number, 10);
  // min = max gives the full range, so negative values become 0.
  EXPECT_EQ(accessor->SetIntOption(B("Timeout").Get(), -5), win::S_OK);
  EXPECT_EQ(accessor->GetIntOption(B("Timeout").Get(), &number), win::S_OK);
  EXPECT_EQ(number, 0);
  EXPECT_EQ(accessor->SetBoolOption(B("Verbose").Get(), 2), win::S_OK);
  win::VARIANT_BOOL flag = 0;
  EXPECT_EQ(accessor->GetBoolOption(B("Verbose").Get(), &flag), win::S_OK);
  EXPECT_EQ(flag, win::VARIANT_TRUE);
  EXPECT_EQ(accessor->SetStringOption(B("Retries").Get(), B("x").Get()), win::E_INVALIDARG);
  EXPECT_EQ(accessor->SetStringOption(B("Nothing").Get(), B("x").Get()), win::E_FAIL);
  win::LONG saved = 0;
  ASSERT_EQ(accessor->Save(&saved), win::S_OK);
  const std::string file = ReadHostFile(OptionsFileAt(kProgramFolder));
  EXPECT_NE(file.find("<Option Name=\"Verbose\">\n\t\t\t<Value>1</Value>"), std::string::npos);
  EXPECT_NE(file.find("<Option Name=\"Retries\">\n\t\t\t<Value>10</Value>"), std::string::npos);
}

TEST_F(AccessorTest, InMemoryDocumentAnswersWithoutAFile) {
  WriteDefaults(kDefaults);
  ComPtr<IKYVXMLAccessor2> accessor = NewAccessor();
  ASSERT_EQ(accessor->SetMemoryFile(), win::S_OK);
  win::LONG flag = 0;
  EXPECT_EQ(accessor->IsMemoryFile(&flag), win::S_OK);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(accessor->SetAutoSaving(1), win::S_FALSE);
  EXPECT_EQ(accessor->IsAutoSaving(&flag), win::S_FALSE);
  EXPECT_EQ(accessor->Save(&flag), win::S_FALSE);
  EXPECT_EQ(flag, 0);
  win::ULONG error = 0;
  EXPECT_EQ(accessor->GetLastError(&error), win::S_OK);
  EXPECT_EQ(error, 87u);
  win::LONG count = 0;
  EXPECT_EQ(accessor->GetCount(0, &count), win::S_OK);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(accessor->GetCount(1, &count), win::S_OK);
  EXPECT_EQ(count, 4);
  UniqueBstr text;
  EXPECT_EQ(accessor->GetStringOption(B("logfile").Get(), text.ReleaseAndGetAddressOf()),
            win::S_OK);
  EXPECT_EQ(Ansi(text), "kyv.log");
}

TEST_F(AccessorTest, FindOptionStandsOnTheOptionOrAtTheEnd) {
  WriteDefaults(kDefaults);
  ComPtr<IKYVXMLAccessor2> accessor = NewAccessor();
  ASSERT_EQ(accessor->SetMemoryFile(), win::S_OK);

  ComPtr<win::IUnknown> unknown;
  ASSERT_EQ(accessor->FindOption(B("no such option").Get(), unknown.ReleaseAndGetAddressOf()),
            win::S_OK);
  ComPtr<IKYVOptionIterator> iterator;
  ASSERT_EQ(unknown.As(&iterator), win::S_OK);
  win::LONG valid = 1;
  EXPECT_EQ(iterator->IsValid(&valid), win::S_FALSE);
  EXPECT_EQ(valid, 0);
  EXPECT_EQ(iterator->Increment(), win::E_ABORT);

  ASSERT_EQ(accessor->FindOption(B("RETRIES").Get(), unknown.ReleaseAndGetAddressOf()), win::S_OK);
  ASSERT_EQ(unknown.As(&iterator), win::S_OK);
  EXPECT_EQ(iterator->IsValid(&valid), win::S_OK);
  ComPtr<win::IUnknown> object;
  ASSERT_EQ(iterator->GetObject(object.ReleaseAndGetAddressOf()), win::S_OK);
  ComPtr<IKYVOption> option;
  ASSERT_EQ(object.As(&option), win::S_OK);
  UniqueBstr text;
  EXPECT_EQ(option->GetName(text.ReleaseAndGetAddressOf()), win::S_OK);
  EXPECT_EQ(Ansi(text), "Retries");
  win::LONG minimum = 0, maximum = 0, has_range = 0;
  EXPECT_EQ(option->GetIntRange(&minimum, &maximum, &has_range), win::S_OK);
  EXPECT_EQ(minimum, 1);
  EXPECT_EQ(maximum, 10);

  win::VARIANT value;
  win::VariantInit(&value);
  value.vt = win::VT_I4;
  value.lVal = 50;
  EXPECT_EQ(option->SetValue(value), win::S_OK);
  win::ScopedVariant stored;
  EXPECT_EQ(option->GetValue(stored.Get()), win::S_OK);
  EXPECT_EQ(stored->lVal, 10);
  win::LONG number = 0;
  EXPECT_EQ(accessor->GetIntOption(B("Retries").Get(), &number), win::S_OK);
  EXPECT_EQ(number, 10);
  value.vt = win::VT_BOOL;
  value.boolVal = win::VARIANT_TRUE;
  EXPECT_EQ(option->SetValue(value), win::E_INVALIDARG);
}

// The range is reached by late binding too: three numbers passed by reference.
TEST_F(AccessorTest, OptionRangeAnswersThroughLateBinding) {
  WriteDefaults(kDefaults);
  ComPtr<IKYVXMLAccessor2> accessor = NewAccessor();
  ASSERT_EQ(accessor->SetMemoryFile(), win::S_OK);
  struct Case {
    const char* option;
    HRESULT result;
    win::LONG minimum, maximum, has_range;
  } const cases[] = {
      {"Retries", win::S_OK, 1, 10, 1},
      {"LogFile", win::S_FALSE, -7, -7, 0},  // no range: the numbers are left as they were
  };
  for (const Case& c : cases) {
    ComPtr<win::IUnknown> unknown;
    ASSERT_EQ(accessor->FindOption(B(c.option).Get(), unknown.ReleaseAndGetAddressOf()), win::S_OK);
    ComPtr<IKYVOptionIterator> iterator;
    ASSERT_EQ(unknown.As(&iterator), win::S_OK);
    ComPtr<win::IUnknown> object;
    ASSERT_EQ(iterator->GetObject(object.ReleaseAndGetAddressOf()), win::S_OK);
    ComPtr<win::IDispatch> option;
    ASSERT_EQ(object.As(&option), win::S_OK);

    win::LPOLESTR names[] = {const_cast<win::LPOLESTR>(u"GetIntRange")};
    win::DISPID id = 0;
    EXPECT_EQ(option->GetIDsOfNames(win::GUID_NULL, names, 1, 0, &id), win::S_OK);
    EXPECT_EQ(id, 5);
    win::LONG numbers[3] = {-7, -7, -7};
    win::VARIANT arguments[3];
    for (int i = 0; i < 3; ++i) {
      win::VariantInit(&arguments[i]);
      arguments[i].vt = win::VT_BYREF | win::VT_I4;
      arguments[i].plVal = &numbers[2 - i];  // the last argument first
    }
    win::DISPPARAMS params{arguments, nullptr, 3, 0};
    EXPECT_EQ(option->Invoke(5, win::GUID_NULL, 0, win::DISPATCH_METHOD, &params, nullptr, nullptr,
                             nullptr),
              c.result)
        << c.option;
    EXPECT_EQ(numbers[0], c.minimum) << c.option;
    EXPECT_EQ(numbers[1], c.maximum) << c.option;
    EXPECT_EQ(numbers[2], c.has_range) << c.option;
  }
}

TEST_F(AccessorTest, EveryMemberAbortsBeforeADocumentIsSet) {
  ComPtr<IKYVXMLAccessor2> accessor = NewAccessor();
  win::LONG number = 0;
  win::ULONG error = 0;
  win::VARIANT_BOOL flag = 0;
  UniqueBstr text;
  ComPtr<win::IUnknown> unknown;
  const UniqueBstr name = B("Retries");
  const HRESULT results[] = {
      accessor->SetStringOption(name.Get(), name.Get()),
      accessor->GetStringOption(name.Get(), text.ReleaseAndGetAddressOf()),
      accessor->SetBoolOption(name.Get(), win::VARIANT_TRUE),
      accessor->GetBoolOption(name.Get(), &flag),
      accessor->SetIntOption(name.Get(), 1),
      accessor->GetIntOption(name.Get(), &number),
      accessor->GetFile(text.ReleaseAndGetAddressOf()),
      accessor->GetIterator(unknown.ReleaseAndGetAddressOf()),
      accessor->FindOption(name.Get(), unknown.ReleaseAndGetAddressOf()),
      accessor->Save(&number),
      accessor->IsAutoSaving(&number),
      accessor->SetAutoSaving(1),
      accessor->GetCount(1, &number),
      accessor->IsMemoryFile(&number),
      accessor->GetLastError(&error),
  };
  for (const HRESULT result : results)
    EXPECT_EQ(result, win::E_ABORT);
  EXPECT_EQ(accessor->IsInitialized(&number), win::S_FALSE);
  EXPECT_EQ(number, 0);
  EXPECT_EQ(accessor->GetFile(nullptr), win::E_POINTER);
}

// A file that cannot be parsed is reported and kept: it is neither replaced nor saved over.
TEST_F(AccessorTest, SetFileReportsAnUnreadableFileAndKeepsIt) {
  WriteDefaults(kDefaults);
  const std::string broken = "<KYVOptions><General>";
  WriteHostFile(OptionsFileAt(kProgramFolder), broken);
  {
    ComPtr<IKYVXMLAccessor2> accessor = NewAccessor();
    EXPECT_EQ(accessor->SetFile(nullptr), win::HRESULT_FROM_WIN32(win::ERROR_INVALID_DATA));
    win::LONG flag = 0;
    EXPECT_EQ(accessor->IsMemoryFile(&flag), win::S_OK);
    EXPECT_EQ(flag, 1);
    win::LONG number = 0;
    EXPECT_EQ(accessor->GetIntOption(B("Retries").Get(), &number), win::S_OK);
    EXPECT_EQ(number, 3);
  }
  EXPECT_EQ(ReadHostFile(OptionsFileAt(kProgramFolder)), broken);
}

// The new contents replace the file only once written, so a failed write keeps every option.
TEST_F(AccessorTest, FailedSaveKeepsThePreviousFile) {
  const std::string before =
      "<KYVOptions><G><Option Name=\"Count\"><Value>4</Value><Type>INTEGER</Type></Option>"
      "</G></KYVOptions>";
  const std::filesystem::path file = OptionsFileAt(kProgramFolder);
  WriteHostFile(file, before);
  ComPtr<IKYVXMLAccessor2> accessor = NewAccessor();
  ASSERT_EQ(accessor->SetFile(nullptr), win::S_OK);
  ASSERT_EQ(accessor->SetIntOption(B("Count").Get(), 5), win::S_OK);
  // A folder where the new contents would be written makes the write fail.
  std::filesystem::create_directories(file.string() + ".new");
  win::LONG saved = 1;
  EXPECT_EQ(accessor->Save(&saved), win::S_FALSE);
  EXPECT_EQ(saved, 0);
  win::ULONG error = 0;
  EXPECT_EQ(accessor->GetLastError(&error), win::S_OK);
  EXPECT_NE(error, 0u);
  EXPECT_EQ(ReadHostFile(file), before);
  std::filesystem::remove_all(file.string() + ".new");
  EXPECT_EQ(accessor->Save(&saved), win::S_OK);
  EXPECT_NE(ReadHostFile(file).find("<Value>5</Value>"), std::string::npos);
}

TEST_F(AccessorTest, ReadOnlyFileIsReadAndSavedIntoTheDocumentsFolder) {
  const std::string text =
      "<KYVOptions><G><Option Name=\"Count\"><Value>4</Value><Type>INTEGER</Type></Option>"
      "</G></KYVOptions>";
  const std::string primary = std::string(kProgramFolder) + "\\VRNLOptions.xml";
  WriteHostFile(HostOf(primary), text);
  ASSERT_TRUE(win::SetFileAttributes(primary.c_str(), win::FILE_ATTRIBUTE_READONLY));
  ComPtr<IKYVXMLAccessor2> accessor = NewAccessor();
  ASSERT_EQ(accessor->SetFile(nullptr), win::S_OK);
  EXPECT_EQ(PathOf(accessor.Get()), primary);
  ASSERT_EQ(accessor->SetIntOption(B("Count").Get(), 9), win::S_OK);
  win::LONG saved = 0;
  EXPECT_EQ(accessor->Save(&saved), win::S_OK);
  const std::string copy = FilePath::GetPersonalFolder().GetString() + "\\VRNLOptions.xml";
  EXPECT_EQ(PathOf(accessor.Get()), copy);
  EXPECT_NE(ReadHostFile(HostOf(copy)).find("<Value>9</Value>"), std::string::npos);
  EXPECT_EQ(ReadHostFile(HostOf(primary)), text);
}

}  // namespace
