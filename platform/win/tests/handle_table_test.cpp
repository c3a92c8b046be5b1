#include "platform/win/handle_table.h"

#include <gtest/gtest.h>

#include "platform/win/error.h"

namespace win {
namespace {

struct Probe : KernelObject {
  explicit Probe(bool* destroyed) : destroyed(destroyed) {}
  ~Probe() override { *destroyed = true; }
  bool* destroyed;
};

struct Other : KernelObject {};

TEST(HandleTableTest, ObjectLivesUntilLastHandleCloses) {
  bool destroyed = false;
  HANDLE first = InsertHandle(std::make_shared<Probe>(&destroyed));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(first, INVALID_HANDLE_VALUE);
  HANDLE second = nullptr;
  ASSERT_TRUE(DuplicateHandle(nullptr, first, nullptr, &second, 0, FALSE, DUPLICATE_SAME_ACCESS));
  EXPECT_TRUE(CloseHandle(first));
  EXPECT_FALSE(destroyed);
  EXPECT_NE(LookupHandleAs<Probe>(second), nullptr);
  EXPECT_TRUE(CloseHandle(second));
  EXPECT_TRUE(destroyed);
}

TEST(HandleTableTest, ClosedOrWrongKindHandleIsInvalid) {
  HANDLE handle = InsertHandle(std::make_shared<Other>());
  SetLastError(0);
  EXPECT_EQ(LookupHandleAs<Probe>(handle), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_TRUE(CloseHandle(handle));
  SetLastError(0);
  EXPECT_FALSE(CloseHandle(handle));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(LookupHandle(handle), nullptr);
}

}  // namespace
}  // namespace win
