/*
 * Checks two listings written for the wizard: applications that have document extensions, and
 * document types. Each test builds its data in memory, writes it through the parameters and
 * compares the whole response text, so the order of entries and wildcards matters too.
 */
#include "engine/request/tree/document_list_parameter_infos.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/settings/settings_tree_manager.h"
#include "engine/settings/tests/settings_machine.h"
#include "shared/xml/tests/test_text.h"
#include "shared/xml/xml_archive.h"
#include "shared/xml/xml_dom_element.h"

namespace {

using DocumentListParameterInfoTest = SettingsMachineTest;

std::string Write(ParameterInfo& parameters) {
  XMLDOMDocument document = xml_test::Load("<Response/>");
  XMLArchive archive(document, false, false);
  parameters.Serialize(archive);
  return xml_test::Xml(document.GetDocumentElement());
}

// The title is the name followed by the wildcards in parentheses; with no wildcards the
// parentheses stay, as in "Folder ()".
std::string Entry(const char* element, const std::string& name, const std::string& wildcards) {
  return std::string("<") + element + "><Name>" + name + "</Name><Title>" + name + " (" +
         wildcards + ")</Title></" + element + ">";
}

TEST_F(DocumentListParameterInfoTest, ApplicationsWithDocumentExtensionsAreListed) {
  // The name comes from the engine's own function, so the items built here carry the name it uses
  // for documents items.
  const std::string documents = GetDocumentsItemName();
  SettingsTreePtr tree(new SettingsTree("Application", 1));
  // Unselected extension items count as well.
  tree->InsertAtPath(SettingsObject(".doc"), "Writer\\" + documents);
  tree->InsertAtPath(SettingsObject(".dot"), "Writer\\" + documents);
  tree->InsertAtPath(SettingsObject(".txt"), "Editor\\" + documents);
  // Writer now has one selected and one unselected extension, and both are expected in its
  // wildcards.
  tree->FindByPath("Writer\\" + documents + "\\.dot")->item.SetState(SettingsObject::Selected);
  // No documents item, a documents item without extensions, no children at all.
  tree->InsertAtPath(SettingsObject("Settings"), "Game");
  tree->InsertAtPath(SettingsObject(documents), "Viewer");
  tree->InsertAtPath(SettingsObject("Calculator"), "");
  ApplicationDocumentsParameterInfo parameters(tree);
  // Editor precedes Writer although it was inserted later.
  EXPECT_EQ(Write(parameters), "<Response>" + Entry("ApplicationDocuments", "Editor", "*.txt") +
                                   Entry("ApplicationDocuments", "Writer", "*.doc;*.dot") +
                                   "</Response>");
}

TEST_F(DocumentListParameterInfoTest, EveryDocumentTypeIsListedWithItsWildcards) {
  DocumentTypeListPtr list(new DocumentTypeList);
  // The dot is optional in the input: ".txt;log" comes out as "*.log;*.txt", with a dot added to
  // log and the two in alphabetical order.
  list->AddDocumentType("Text Document", ".txt;log");
  list->AddDocumentType("Folder", "");
  DocumentTypeListParameterInfo parameters(list);
  EXPECT_EQ(Write(parameters), "<Response>" + Entry("DocumentType", "Folder", "") +
                                   Entry("DocumentType", "Text Document", "*.log;*.txt") +
                                   "</Response>");
}

}  // namespace
