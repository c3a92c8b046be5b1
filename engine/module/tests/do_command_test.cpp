// The engine's command line as a client hands it to DoCommand.
#include <gtest/gtest.h>

#include <string>

#include "engine/module/tests/engine_client.h"

namespace engine_client {
namespace {

using DoCommandTest = EngineClientTest;

struct Ran {
  win::HRESULT result;
  win::LONG flag;
  win::LONG error;
};

Ran RunCommand(IKYVEngine* engine, const std::string& line) {
  const win::UniqueBstr text(win::AnsiToBstr(line));
  win::LONG flag = -1;
  const win::HRESULT result = engine->DoCommand(text.Get(), &flag);
  win::ComPtr<ITalvoraStatus> status = EngineClientTest::StatusObjectOf(engine);
  return {result, flag, EngineClientTest::Read(status.Get(), &ITalvoraStatus::get_ErrorCode)};
}

TEST_F(DoCommandTest, AnInvalidLineIsRefusedWithItsErrorTextInTheStatus) {
  win::ComPtr<IKYVEngine> engine = CreateEngine();
  const Ran ran = RunCommand(engine.Get(), "/W /W");
  EXPECT_EQ(ran.result, win::E_INVALIDARG);
  EXPECT_EQ(ran.flag, 0);
  EXPECT_EQ(ran.error, 87);
  win::UniqueBstr text;
  StatusObjectOf(engine.Get())->get_StatusText(text.ReleaseAndGetAddressOf());
  EXPECT_EQ(win::BstrToAnsi(text.Get()), "/W used more than once");
}

TEST_F(DoCommandTest, AValidLineRunsWhatItChoosesOrFailsWhereNothingRunsIt) {
  win::ComPtr<IKYVEngine> engine = CreateEngine();
  // Nothing to run: no error, no success.
  Ran nothing = RunCommand(engine.Get(), "/DISABLE printers");
  EXPECT_EQ(nothing.result, win::S_FALSE);
  EXPECT_EQ(nothing.flag, 0);
  EXPECT_EQ(nothing.error, 0);
  // A client connection whose template is missing stops before connecting, with the file's
  // error.
  Ran connect = RunCommand(engine.Get(), "/C SOURCE-PC /T t.xml");
  EXPECT_EQ(connect.result, win::S_FALSE);
  EXPECT_EQ(connect.flag, 0);
  EXPECT_EQ(connect.error, 2);
}

}  // namespace
}  // namespace engine_client
