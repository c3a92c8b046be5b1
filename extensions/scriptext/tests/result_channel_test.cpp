/*
 * Checks where script functions leave their answers: a call comes with a root, and values are
 * written or deleted below that root alone. GetLeaf serves as a plain writer, RemoveLeaf and
 * BreakOutList as functions that clear an earlier answer. The tests rely on values staying in the
 * registry between calls.
 */
#include "extensions/scriptext/tests/script_extension_test.h"

namespace scriptext_testing {
namespace {

using ResultChannelTest = ScriptExtensionTest;

TEST_F(ResultChannelTest, EachLoadWritesBelowTheRootSetBeforeTheCall) {
  for (const char* path : {"C:\\Dir\\First.txt", "C:\\Dir\\Second.txt"}) {
    Load();
    EXPECT_EQ(Call("GetLeaf", path), 0);
  }
  EXPECT_EQ(Result("GetLeaf", "Value"), "Second.txt");
  EXPECT_EQ(Result("GetLeaf", "Value", "HKCU"), std::nullopt);

  // Another root for this call; the answer below the default root must stay as it was.
  Call("GetLeaf", "C:\\Own.txt", "HKCU");
  EXPECT_EQ(Result("GetLeaf", "Value", "HKCU"), "Own.txt");
  EXPECT_EQ(Result("GetLeaf", "Value"), "Second.txt");
}

// A root that does not open must not send the answer to the calling user's own key.
TEST_F(ResultChannelTest, RootThatDoesNotOpenWritesAndDeletesNothing) {
  Call("GetLeaf", "C:\\Kept.txt");
  Call("GetLeaf", "C:\\Lost.txt", "HKU\\S-1-5-21-7-8-9-9999");
  EXPECT_EQ(Result("GetLeaf", "Value", "HKCU"), std::nullopt);
  // An empty argument asks for a deletion, which must not fall back to the default root either.
  Call("GetLeaf", "", "HKU\\S-1-5-21-7-8-9-9999");
  EXPECT_EQ(Result("GetLeaf", "Value"), "Kept.txt");
}

TEST_F(ResultChannelTest, ListCalledTwiceLeavesOnlyTheSecondList) {
  EXPECT_EQ(Call("BreakOutList", "a,b,c,d"), 0);
  // Without clearing first, "2" and "3" of the four-part list would remain beside the new "0" and
  // "1".
  EXPECT_EQ(Call("BreakOutList", "x;y"), 0);
  EXPECT_EQ(ValueCount("KYVList"), 2u);
  EXPECT_EQ(Result("KYVList", "1"), "y");
}

TEST_F(ResultChannelTest, EmptyArgumentToADeletingFunctionLeavesNoValue) {
  Call("RemoveLeaf", "C:\\Dir\\File.txt");
  ASSERT_EQ(Result("RemoveLeaf", "Path"), "C:\\Dir");
  EXPECT_EQ(Call("RemoveLeaf", ""), 0);
  EXPECT_EQ(Result("RemoveLeaf", "Path"), std::nullopt);
}

TEST_F(ResultChannelTest, TextExportsWriteAndDeleteBelowTheRoot) {
  using Write = void (*)(const char*, const char*, const char*);
  using Delete = void (*)(const char*, const char*);
  Call("GetLeaf", "x");  // sets the root
  reinterpret_cast<Write>(Export("WriteRegistryValue"))("Software\\Test\\Sub", "Name", "Text");
  RegistryKey written(std::string(kUserRoot) + "\\Software\\Test\\Sub");
  EXPECT_TRUE(written.Open(win::KEY_QUERY_VALUE));
  // Closed first, so that the test holds no handle to the key while it is deleted.
  written.Close();
  reinterpret_cast<Delete>(Export("DeleteRegistryKey"))("Software\\Test", "Sub");
  EXPECT_FALSE(RegistryKey(std::string(kUserRoot) + "\\Software\\Test\\Sub").Exists());
  EXPECT_EQ(Export("DeleteRegistryValue"), nullptr);
}

}  // namespace
}  // namespace scriptext_testing
