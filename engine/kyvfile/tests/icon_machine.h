// The fixture of the icon and settings-tree tests: an XP sample machine with the XML parser
// registered, the GUI layer started and the engine's resource library as the resource handle.
#ifndef ENGINE_KYVFILE_TESTS_ICON_MACHINE_H_
#define ENGINE_KYVFILE_TESTS_ICON_MACHINE_H_

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/mfc/archive.h"
#include "platform/mfc/mem_file.h"
#include "platform/res/afx_resource.h"
#include "platform/ui/gui.h"
#include "platform/win/library.h"
#include "platform/xml/tests/xml_parser_registration.h"
#include "shared/xml/tests/test_text.h"
#include "shared/xml/xml_archive.h"
#include "shared/xml/xml_dom_element.h"

class IconMachineTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ui::EnsureGui();
    machine_ = std::make_unique<xml_testing::XmlParserMachine>();
    std::string library = std::string("Z:") + VRNL_COMPONENTS_DIR + "/KYVEngineResource.dll";
    resources_ = win::LoadLibrary(library.c_str());
    mfc::AfxSetResourceHandle(resources_);
  }
  static void TearDownTestSuite() {
    mfc::AfxSetResourceHandle(nullptr);
    win::FreeLibrary(resources_);
    machine_.reset();
  }
  void SetUp() override {
    ASSERT_TRUE(machine_->registered());
    ASSERT_TRUE(resources_);
  }

  // The children of <r> after `write` ran on a writing archive over it.
  static std::string WriteXml(const std::function<void(XMLArchive&)>& write) {
    const XMLDOMDocument document = xml_test::Load("<r/>");
    XMLArchive archive(document.GetDocumentElement(), false, false);
    archive.SetReplaceSameNamed(false);
    write(archive);
    std::string text = xml_test::Xml(document.GetDocumentElement());
    return text == "<r/>" ? std::string() : text.substr(3, text.size() - 7);
  }

  // The bytes that `serialize` writes into an archive, and an archive reading them back.
  static std::vector<unsigned char> Store(const std::function<void(mfc::CArchive&)>& serialize) {
    mfc::CMemFile file;
    {
      mfc::CArchive archive(&file, mfc::CArchive::store);
      serialize(archive);
    }
    const auto length = static_cast<std::size_t>(file.GetLength());
    win::BYTE* bytes = file.Detach();
    std::vector<unsigned char> result(bytes, bytes + length);
    std::free(bytes);
    return result;
  }
  static void Load(std::vector<unsigned char> bytes,
                   const std::function<void(mfc::CArchive&)>& serialize) {
    mfc::CMemFile file(bytes.data(), static_cast<win::UINT>(bytes.size()));
    mfc::CArchive archive(&file, mfc::CArchive::load);
    serialize(archive);
  }

  static inline std::unique_ptr<xml_testing::XmlParserMachine> machine_;
  static inline win::HMODULE resources_ = nullptr;
};

// Bytes of the archive forms: 32-bit little-endian words and short texts.
inline void PutLong(std::vector<unsigned char>& bytes, std::int32_t value) {
  for (int i = 0; i < 4; ++i)
    bytes.push_back(static_cast<unsigned char>(static_cast<std::uint32_t>(value) >> (8 * i)));
}
inline void PutText(std::vector<unsigned char>& bytes, const std::string& text) {
  bytes.push_back(static_cast<unsigned char>(text.size()));
  bytes.insert(bytes.end(), text.begin(), text.end());
}
inline void PutTag(std::vector<unsigned char>& bytes, const char (&tag)[5]) {
  bytes.insert(bytes.end(), tag, tag + 4);
}

#endif  // ENGINE_KYVFILE_TESTS_ICON_MACHINE_H_
