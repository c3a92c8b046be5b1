/*
 * Checks the lookups that tie a special folder's key, CSIDL, pseudo path and titles together, and
 * the parsing of numbered names and path roots. One table drives the known folders through the
 * lookups in both directions, so a change to one side of a mapping fails here. Input that names no
 * known folder must give 0, an empty string or false.
 */
#include "engine/storage/special_folders.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/storage/tests/file_test_support.h"
#include "platform/win/tests/test_machine.h"

namespace {

TEST(SpecialFoldersTest, KeysIdsPseudoPathsAndTitles) {
  win::testing::TestMachine machine;
  EngineResources resources;
  ASSERT_TRUE(resources.IsLoaded());
  struct Case {
    const char* key;
    int csidl;
    const char* title;
    const char* owner_title;
  } cases[] = {
      {"Personal", 5, "My Documents", "%s's Documents"},
      {"My Pictures", 39, "My Pictures", "%s's Pictures"},
      {"My Music", 13, "My Music", "%s's Music"},
      {"My Video", 14, "My Videos", "%s's Video"},
  };
  for (const Case& c : cases) {
    std::string pseudo_path = std::string("\\\\SpecialFolder?") + c.key;
    EXPECT_EQ(GetSpecialFolderCsidl(c.key), c.csidl) << c.key;
    EXPECT_EQ(GetSpecialFolderKey(c.csidl), c.key) << c.key;
    EXPECT_EQ(GetSpecialFolderPseudoPath(c.csidl), pseudo_path) << c.key;
    EXPECT_EQ(MakeSpecialFolderPath(c.key), pseudo_path) << c.key;
    EXPECT_EQ(GetSpecialFolderKeyOfPath(pseudo_path + "\\Letters"), c.key) << c.key;
    EXPECT_TRUE(IsSpecialFolderPseudoPath(pseudo_path)) << c.key;
    EXPECT_TRUE(IsInSpecialFolder(pseudo_path + "\\Letters\\a.doc")) << c.key;
    EXPECT_EQ(GetSpecialFolderTitle(c.key, false), c.title) << c.key;
    EXPECT_EQ(GetSpecialFolderTitle(c.key, true), c.owner_title) << c.key;
    EXPECT_EQ(GetSpecialFolderKeyOfTitle(c.title), c.key) << c.key;
    EXPECT_TRUE(IsSpecialFolderTitle(c.title)) << c.key;
  }
  // Desktop is not a known key, so its CSIDL comes back as 0, and 0 in turn maps to an empty key.
  EXPECT_EQ(GetSpecialFolderCsidl("Desktop"), 0);
  EXPECT_EQ(GetSpecialFolderKey(0), "");
  EXPECT_EQ(GetSpecialFolderPseudoPath(16), "");
  EXPECT_EQ(GetSpecialFolderTitle("Desktop", false), "");
  EXPECT_FALSE(IsSpecialFolderTitle(""));
  // The owner form, with %s still in it, does not count as a title, unlike "My Documents".
  EXPECT_FALSE(IsSpecialFolderTitle("%s's Documents"));
  // Pseudo paths are compared byte for byte.
  EXPECT_FALSE(IsSpecialFolderPseudoPath("\\\\specialfolder?personal"));
  EXPECT_FALSE(IsInSpecialFolder("C:\\SpecialFolder?Personal"));
}

TEST(SpecialFoldersTest, NamesAndRoots) {
  // The index is the number before the question mark and the name is the text after it; without a
  // question mark the name is empty.
  EXPECT_EQ(GetSpecialFolderIndex("3?Personal"), 3);
  EXPECT_EQ(GetSpecialFolderName("3?Personal"), "Personal");
  EXPECT_EQ(GetSpecialFolderIndex("0?My Music"), 0);
  EXPECT_EQ(GetSpecialFolderName("Personal"), "");
  EXPECT_EQ(GetSpecialFolderKeyOfPath("\\\\SpecialFolder?My Music"), "My Music");
  // A root stops at the first backslash after the drive or the leading pair, so the share is not
  // part of it.
  struct Case {
    const char* path;
    const char* root;
  } cases[] = {
      {"C:\\Windows\\System", "C:"},
      {"C:", "C:"},
      {"\\\\SpecialFolder?Personal\\Letters", "\\\\SpecialFolder?Personal"},
      {"\\\\Server\\Share\\Dir", "\\\\Server"},
      {"", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GetPathRoot(c.path), c.root) << c.path;
}

}  // namespace
