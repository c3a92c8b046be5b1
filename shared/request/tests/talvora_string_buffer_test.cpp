#include "shared/request/talvora_string_buffer.h"

#include <gtest/gtest.h>

#include "platform/com/runtime.h"
#include "platform/win/library.h"
#include "servers/testing/server_machine_test.h"
#include "shared/request/talvora_xml_buffer_interface.h"
#include "shared/request/talvora_xml_interface.h"

namespace {

using Talvora::TalvoraStringBuffer;

class TalvoraStringBufferTest : public server_testing::ServerMachineTest {
 protected:
  TalvoraStringBufferTest() : ServerMachineTest("string_buffer_", "TalvoraXMLBufferImpl.dll") {}
};

TEST_F(TalvoraStringBufferTest, ReceiverKeepsTheLastReply) {
  TalvoraStringBuffer buffer;
  ASSERT_TRUE(buffer.IsValid());
  EXPECT_EQ(buffer.GetLastResult(), win::S_OK);
  EXPECT_EQ(buffer.GetText().View(), u"");

  // Another object answers through the receiver it was given.
  TalvoraStringBuffer peer;
  win::ComPtr<ITalvoraXML> receiver = buffer.GetReceiver();
  ASSERT_TRUE(receiver);
  auto first = win::UniqueBstr::From(u"<Reply n=\"1\"/>");
  auto second = win::UniqueBstr::From(u"<Reply n=\"2\"/>");
  EXPECT_TRUE(peer.ProcessXML(first.Get(), receiver.Get()));
  EXPECT_TRUE(peer.ProcessXML(second.Get(), receiver.Get()));
  EXPECT_EQ(buffer.GetText().View(), u"<Reply n=\"2\"/>");

  // A copy shares the buffer object.
  TalvoraStringBuffer copy = buffer;
  EXPECT_EQ(copy.GetText().View(), u"<Reply n=\"2\"/>");
  EXPECT_FALSE(buffer.ProcessXML(nullptr, nullptr));
  EXPECT_EQ(buffer.GetLastResult(), win::E_POINTER);
}

TEST_F(TalvoraStringBufferTest, UnregisteredClassLeavesTheCreationError) {
  win::HMODULE server =
      win::LoadLibrary("Z:" VRNL_BINARY_DIR "/bin/Components/TalvoraXMLBufferImpl.dll");
  ASSERT_TRUE(server);
  auto unregister = reinterpret_cast<win::DllRegisterServerFunction>(
      win::GetProcAddress(server, "DllUnregisterServer"));
  ASSERT_TRUE(unregister);
  ASSERT_EQ(unregister(), win::S_OK);
  win::FreeLibrary(server);
  TalvoraStringBuffer buffer;
  EXPECT_FALSE(buffer.IsValid());
  EXPECT_EQ(buffer.GetLastResult(), win::REGDB_E_CLASSNOTREG);
  EXPECT_FALSE(buffer.GetReceiver());
  EXPECT_EQ(buffer.GetText().Get(), nullptr);
  EXPECT_FALSE(buffer.ProcessXML(nullptr, nullptr));
}

}  // namespace
