/*
 * Exercises KYVXMLAccessor2 as its callers use it: first the flags that change when one accessor
 * goes from no document to an in-memory one and then to a file, then the lookup of an option by
 * name, which yields an iterator that can be walked on from there.
 */
#include "engine/request/kyv_xml_accessor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/request/kyv_option.h"
#include "engine/request/kyv_option_iterator.h"
#include "engine/request/tests/options_fixture.h"

namespace {

using options_testing::OptionsMachineTest;

class AccessorClientTest : public OptionsMachineTest {
 protected:
  void SetUp() override {
    OptionsMachineTest::SetUp();
    WriteDefaults(request_testing::kDefaults);
  }
};

// The yes/no answers of the document-level calls, on an in-memory document and on a file.
TEST_F(AccessorClientTest, FlagAnswersFollowTheDocument) {
  // An accessor is valid as soon as it is constructed, but counts as initialized only once it has
  // a document.
  KYVXMLAccessor2 accessor;
  ASSERT_TRUE(accessor.IsValid());
  ASSERT_TRUE(accessor.IsValid2());
  EXPECT_FALSE(accessor.IsInitialized());

  ASSERT_TRUE(accessor.SetMemoryFile());
  EXPECT_TRUE(accessor.IsInitialized());
  EXPECT_TRUE(accessor.IsMemoryFile());
  EXPECT_FALSE(accessor.IsAutoSaving());
  // An in-memory document has no file behind it, so Save fails and GetLastError gives the reason.
  EXPECT_FALSE(accessor.Save());
  EXPECT_EQ(accessor.GetLastError(), 87u);
  EXPECT_EQ(accessor.GetCount(true), 5);

  ASSERT_TRUE(accessor.SetFile(""));
  EXPECT_FALSE(accessor.IsMemoryFile());
  EXPECT_TRUE(accessor.IsAutoSaving());
  // The same call that failed on the in-memory document succeeds now that the accessor stands on a
  // file.
  EXPECT_TRUE(accessor.Save());
  EXPECT_EQ(accessor.GetFile(), std::string(options_testing::kProgramFolder) + "\\VRNLOptions.xml");
  EXPECT_TRUE(accessor.SetAutoSaving(false));
  EXPECT_FALSE(accessor.IsAutoSaving());
}

TEST_F(AccessorClientTest, FindOptionStandsOnTheOptionOrIsNotValid) {
  KYVXMLAccessor2 accessor;
  ASSERT_TRUE(accessor.SetMemoryFile());
  EXPECT_FALSE(accessor.FindOption("No such option").IsValid());
  EXPECT_FALSE(accessor.FindOption("").IsValid());
  // The lookup ignores case, while the option keeps the spelling of the document, as the name
  // check below shows.
  KYVOptionIterator found = accessor.FindOption("tcp port");
  ASSERT_TRUE(found.IsValid());
  const std::shared_ptr<KYVOption> option = found.GetObject();
  ASSERT_TRUE(option);
  EXPECT_EQ(found.GetObject(), option);
  EXPECT_EQ(option->GetName(), "TCP Port");
  EXPECT_EQ(option->GetGroup(), "Network");
  std::int32_t low = 0;
  std::int32_t high = 0;
  EXPECT_TRUE(option->GetIntRange(low, high));
  EXPECT_EQ(high, 65535);
  ASSERT_TRUE(found.Increment());
  // The shared pointer still holds the first option, so its address cannot be reused and the
  // inequality proves that the iterator has moved to another object.
  EXPECT_NE(found.GetObject(), option);
  EXPECT_EQ(found.GetObject()->GetName(), "Debug log enabled?");
}

}  // namespace
