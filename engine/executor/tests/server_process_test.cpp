/*
 * Runs a server process through the scoped runner and checks that it has finished with error code
 * 0 by the scope's end, in a status it already had before.
 */
#include "engine/executor/server_process.h"

#include <gtest/gtest.h>

#include "shared/process/auto_run_process.h"

namespace {

TEST(ServerProcessTest, RunsToItsEndAtOnceWithAStatusOfItsOwn) {
  ServerProcess process("served");
  EXPECT_EQ(process.GetText(), "served");
  ASSERT_TRUE(process.GetStatus());
  { AutoRunProcess run(process); }
  EXPECT_TRUE(process.HasSucceeded());
  EXPECT_TRUE(process.IsFinished());
  EXPECT_EQ(process.GetStatus()->GetErrorCode(), 0u);
}

}  // namespace
