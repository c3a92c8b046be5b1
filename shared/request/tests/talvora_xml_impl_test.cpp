#include "shared/request/talvora_xml_impl.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>
#include <vector>

#include "platform/com/bstr.h"
#include "platform/com/com_object.h"
#include "shared/request/response_policies.h"

namespace {

using win::HRESULT;

// Records the unhandled texts a component's policy was asked to answer.
std::vector<std::u16string> unanswered;

struct RecordingPolicy {
  static HRESULT ReplyUnhandled(win::BSTR xml, ITalvoraXML*) {
    unanswered.emplace_back(win::BstrView(xml));
    return win::S_OK;
  }
};

// Handles texts that start with 'h'; blocks on `gate` while handling when one is set.
template <class Policy>
class Component : public win::ComObjectRoot, public TTalvoraXMLImpl<Policy> {
 public:
  static const win::InterfaceEntry* InterfaceMap() {
    static const win::InterfaceEntry map[] = {
        win::InterfaceEntryOf<Component, win::IUnknown, ITalvoraXML>(),
        win::InterfaceEntryOf<Component, ITalvoraXML>(),
        {}};
    return map;
  }

  std::shared_future<void> gate;
  std::atomic<bool> entered{false};

 protected:
  HRESULT HandleXML(win::BSTR xml, ITalvoraXML*, bool* handled) override {
    entered = true;
    if (gate.valid())
      gate.wait();
    *handled = xml[0] == u'h';
    return win::S_OK;
  }
};

template <class Policy>
win::ComPtr<ITalvoraXML> Make(Component<Policy>** object) {
  win::ComObject<Component<Policy>>* created = nullptr;
  EXPECT_EQ(win::ComObject<Component<Policy>>::CreateInstance(&created), win::S_OK);
  *object = created;
  return win::ComPtr<ITalvoraXML>(created);
}

TEST(TalvoraXmlImplTest, UnhandledTextGoesToTheTranslatorElseToThePolicy) {
  unanswered.clear();
  Component<RecordingPolicy>* first = nullptr;
  win::ComPtr<ITalvoraXML> component = Make(&first);
  Component<NoProblem<ITalvoraXML>>* second = nullptr;
  win::ComPtr<ITalvoraXML> translator = Make(&second);
  win::UniqueBstr unhandled(win::WideToBstr(u"u"));
  win::UniqueBstr handled(win::WideToBstr(u"h"));

  EXPECT_EQ(component->ProcessXML(handled.Get(), translator.Get()), win::S_OK);
  EXPECT_TRUE(unanswered.empty());
  EXPECT_EQ(component->ProcessXML(unhandled.Get(), nullptr), win::S_OK);
  EXPECT_TRUE(unanswered.empty());  // no receiver: nobody to answer
  EXPECT_EQ(component->ProcessXML(unhandled.Get(), translator.Get()), win::S_OK);
  EXPECT_EQ(unanswered, (std::vector<std::u16string>{u"u"}));

  component->put_Translator(translator.Get());
  EXPECT_EQ(component->ProcessXML(unhandled.Get(), translator.Get()), win::S_OK);
  EXPECT_TRUE(second->entered);
  EXPECT_EQ(unanswered.size(), 1u);
}

TEST(TalvoraXmlImplTest, CallFromAnotherThreadWhileOneRunsIsAborted) {
  Component<NoProblem<ITalvoraXML>>* object = nullptr;
  win::ComPtr<ITalvoraXML> component = Make(&object);
  std::promise<void> open;
  object->gate = open.get_future().share();
  win::UniqueBstr text(win::WideToBstr(u"h"));
  auto running =
      std::async(std::launch::async, [&] { return component->ProcessXML(text.Get(), nullptr); });
  while (!object->entered)
    std::this_thread::yield();
  EXPECT_EQ(component->ProcessXML(text.Get(), nullptr), win::E_ABORT);
  open.set_value();
  EXPECT_EQ(running.get(), win::S_OK);
  EXPECT_EQ(component->ProcessXML(text.Get(), nullptr), win::S_OK);
}

}  // namespace
