#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "platform/com/bstr.h"
#include "platform/com/com_object.h"
#include "platform/com/runtime.h"
#include "servers/testing/server_machine_test.h"
#include "shared/request/talvora_xml_buffer_interface.h"
#include "shared/request/talvora_xml_interface.h"

namespace {

using win::ComPtr;
using win::HRESULT;

// A receiver or translator whose answer the test decides.
class Peer : public win::ComObjectRoot, public win::DispatchImpl<ITalvoraXML> {
 public:
  static const win::InterfaceEntry* InterfaceMap() {
    static const win::InterfaceEntry map[] = {
        win::InterfaceEntryOf<Peer, win::IUnknown, ITalvoraXML>(),
        win::InterfaceEntryOf<Peer, win::IDispatch, ITalvoraXML>(),
        win::InterfaceEntryOf<Peer, ITalvoraXML>(),
        {}};
    return map;
  }
  HRESULT get_Translator(ITalvoraXML**) override { return win::E_NOTIMPL; }
  HRESULT put_Translator(ITalvoraXML*) override { return win::E_NOTIMPL; }
  HRESULT ProcessXML(win::BSTR xml, ITalvoraXML* receiver) override {
    texts.emplace_back(win::BstrView(xml));
    receivers.push_back(receiver);
    return answer ? answer(xml) : win::S_OK;
  }

  std::function<HRESULT(win::BSTR)> answer;
  std::vector<std::u16string> texts;
  std::vector<ITalvoraXML*> receivers;
};

ComPtr<ITalvoraXML> NewPeer(Peer** peer) {
  win::ComObject<Peer>* object = nullptr;
  EXPECT_EQ(win::ComObject<Peer>::CreateInstance(&object), win::S_OK);
  *peer = object;
  return ComPtr<ITalvoraXML>(object);
}

win::UniqueBstr Text(std::u16string_view text) {
  return win::UniqueBstr(win::WideToBstr(text));
}

class XmlBufferTest : public server_testing::ServerMachineTest {
 protected:
  XmlBufferTest() : ServerMachineTest("xml_buffer_", "TalvoraXMLBufferImpl.dll") {}

  void SetUp() override {
    ServerMachineTest::SetUp();
    if (HasFatalFailure())
      return;
    ASSERT_EQ(win::CoCreateInstance(CLSID_TalvoraXMLBuffer, nullptr, win::CLSCTX_INPROC_SERVER,
                                    ITalvoraXMLBuffer::kIid, buffer_.ReleaseAndGetVoidAddressOf()),
              win::S_OK);
    ASSERT_EQ(buffer_.As(&xml_), win::S_OK);
  }
  void TearDown() override {
    xml_ = nullptr;
    buffer_ = nullptr;
    ServerMachineTest::TearDown();
  }

  std::u16string Buffer() {
    win::UniqueBstr text;
    EXPECT_EQ(buffer_->get_Buffer(text.ReleaseAndGetAddressOf()), win::S_OK);
    return std::u16string(text.View());
  }

  ComPtr<ITalvoraXMLBuffer> buffer_;
  ComPtr<ITalvoraXML> xml_;
};

TEST_F(XmlBufferTest, BufferBeforeAnythingArrivedAndBadOutPointers) {
  win::CLSID clsid{};
  ASSERT_EQ(win::CLSIDFromProgID(u"TalvoraXMLBufferImpl.TalvoraXMLBuffer.1", &clsid), win::S_OK);
  EXPECT_EQ(clsid, CLSID_TalvoraXMLBuffer);
  EXPECT_EQ(Buffer(), u"");
  EXPECT_EQ(buffer_->get_Buffer(nullptr), win::E_INVALIDARG);
  win::UniqueBstr held = Text(u"held");
  win::BSTR out = held.Get();
  EXPECT_EQ(buffer_->get_Buffer(&out), win::E_INVALIDARG);
  EXPECT_EQ(out, held.Get());
}

TEST_F(XmlBufferTest, EmptyTextIsRefusedAndLeavesTheBuffer) {
  win::UniqueBstr first = Text(u"<first/>");
  ASSERT_EQ(xml_->ProcessXML(first.Get(), nullptr), win::S_OK);
  EXPECT_EQ(xml_->ProcessXML(nullptr, nullptr), win::E_POINTER);
  win::UniqueBstr empty = Text(u"");
  EXPECT_EQ(xml_->ProcessXML(empty.Get(), nullptr), win::E_POINTER);
  EXPECT_EQ(Buffer(), u"<first/>");
  // A text is kept up to its first 0 character.
  win::UniqueBstr cut = Text(std::u16string_view(u"<a/>\0tail", 9));
  ASSERT_EQ(xml_->ProcessXML(cut.Get(), nullptr), win::S_OK);
  EXPECT_EQ(Buffer(), u"<a/>");
}

TEST_F(XmlBufferTest, ReplyIsKeptAndPassedBackToTheReceiver) {
  Peer* receiver = nullptr;
  ComPtr<ITalvoraXML> receiver_xml = NewPeer(&receiver);
  receiver->answer = [](win::BSTR) { return win::S_FALSE; };
  win::UniqueBstr reply = Text(u"<Reply/>");
  EXPECT_EQ(xml_->ProcessXML(reply.Get(), receiver_xml.Get()), win::S_FALSE);
  EXPECT_EQ(Buffer(), u"<Reply/>");
  ASSERT_EQ(receiver->texts.size(), 1u);
  EXPECT_EQ(receiver->texts[0], u"<Reply/>");
  EXPECT_EQ(receiver->receivers[0], nullptr);
}

TEST_F(XmlBufferTest, ReentryFromTheReceiverIsAborted) {
  Peer* receiver = nullptr;
  ComPtr<ITalvoraXML> receiver_xml = NewPeer(&receiver);
  HRESULT nested = win::S_OK;
  receiver->answer = [&](win::BSTR) {
    win::UniqueBstr again = Text(u"<Again/>");
    nested = xml_->ProcessXML(again.Get(), nullptr);
    return static_cast<HRESULT>(7);
  };
  win::UniqueBstr reply = Text(u"<Reply/>");
  EXPECT_EQ(xml_->ProcessXML(reply.Get(), receiver_xml.Get()), 7);
  EXPECT_EQ(nested, win::E_ABORT);
  EXPECT_EQ(Buffer(), u"<Reply/>");
  // The nesting count is back to zero afterwards.
  EXPECT_EQ(xml_->ProcessXML(reply.Get(), nullptr), win::S_OK);
}

TEST_F(XmlBufferTest, TranslatorTakesTheTextWithTheSameReceiver) {
  ComPtr<ITalvoraXML> none;
  EXPECT_EQ(xml_->get_Translator(none.ReleaseAndGetAddressOf()), win::S_FALSE);
  EXPECT_EQ(xml_->get_Translator(nullptr), win::E_POINTER);
  Peer* translator = nullptr;
  ComPtr<ITalvoraXML> translator_xml = NewPeer(&translator);
  translator->answer = [](win::BSTR) { return win::E_FAIL; };
  Peer* receiver = nullptr;
  ComPtr<ITalvoraXML> receiver_xml = NewPeer(&receiver);
  ASSERT_EQ(xml_->put_Translator(translator_xml.Get()), win::S_OK);
  ComPtr<ITalvoraXML> got;
  ASSERT_EQ(xml_->get_Translator(got.ReleaseAndGetAddressOf()), win::S_OK);
  EXPECT_EQ(got.Get(), translator_xml.Get());

  win::UniqueBstr text = Text(u"<Request/>");
  EXPECT_EQ(xml_->ProcessXML(text.Get(), receiver_xml.Get()), win::E_FAIL);
  EXPECT_EQ(Buffer(), u"<Request/>");
  ASSERT_EQ(translator->receivers.size(), 1u);
  EXPECT_EQ(translator->receivers[0], receiver_xml.Get());
  EXPECT_TRUE(receiver->texts.empty());
  ASSERT_EQ(xml_->put_Translator(nullptr), win::S_OK);
  EXPECT_EQ(xml_->get_Translator(got.ReleaseAndGetAddressOf()), win::S_FALSE);
}

// Replies arrive on one thread while another reads them: a reader sees one whole reply or the
// other, never a text being replaced under it.
TEST_F(XmlBufferTest, BufferReadWhileRepliesArriveOnAnotherThread) {
  const std::u16string first(2000, u'a');
  const std::u16string second(3000, u'b');
  std::atomic<bool> done{false};
  std::thread writer([&] {
    win::UniqueBstr a = Text(first);
    win::UniqueBstr b = Text(second);
    for (int i = 0; i < 3000; ++i)
      xml_->ProcessXML(i % 2 ? a.Get() : b.Get(), nullptr);
    done = true;
  });
  int torn = 0;
  while (!done) {
    const std::u16string seen = Buffer();
    if (!seen.empty() && seen != first && seen != second)
      ++torn;
  }
  writer.join();
  EXPECT_EQ(torn, 0);
}

}  // namespace
