// A Set of 5,000 sibling items into a tree that fills itself, then a refresh that merges the
// same 5,000 items with those shown (each found by name and kept); items per second.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "controls/tree/xml_tree_control.h"
#include "platform/ui/gui.h"
#include "platform/ui/tests/recording_parent.h"
#include "platform/xml/tests/xml_parser_registration.h"
#include "shared/xml/soap_envelope.h"
#include "shared/xml/xml_archive.h"

namespace {

constexpr int kItems = 5000;

xml_testing::XmlParserMachine& Machine() {
  static xml_testing::XmlParserMachine machine;
  return machine;
}

// A Get response carrying the items.
std::string Response() {
  std::string body =
      "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">"
      "<SOAP-ENV:Body><m:GetTreeResponse xmlns:m=\"urn:peer\">";
  for (int item = 0; item < kItems; ++item)
    body += "<Node><Name>file" + std::to_string(item) + ".txt</Name><Selected>" +
            (item % 3 ? "false" : "true") + "</Selected><Size>" + std::to_string(item) +
            "</Size></Node>";
  return body + "</m:GetTreeResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

class TreeBench {
 public:
  TreeBench() : parent_(400, 300) {
    tree_.Create(win::WS_CHILD | win::WS_VISIBLE | 0x7, win::RECT{0, 0, 380, 280}, &parent_, 7);
    tree_.SetStyleFlags(0x10010);
    tree_.GetXMLControl().SetItemElementName("Node");
  }

  // Reads the items into the top level, as a Get response of a refresh when `refresh`.
  void Read(const std::string& envelope_text, bool refresh) {
    SOAPEnvelope envelope(envelope_text);
    XMLArchive archive(envelope.GetBody().GetMethodElement(), true, false);
    if (refresh)
      tree_.SetPendingOperation(TalvoraTreeControl::kRefresh, win::TVI_ROOT);
    tree_.Serialize(archive, std::string(), false, false, true, 0, 1, nullptr);
    tree_.SetPendingOperation(TalvoraTreeControl::kNone, nullptr);
  }
  XMLTreeControl& Tree() { return tree_; }

 private:
  ui::testing::RecordingParent parent_;
  XMLTreeControl tree_;
};

void BM_SetThenMergingRefresh(benchmark::State& state) {
  Machine();
  ui::EnsureGui();
  const std::string text = Response();
  for (auto _ : state) {
    state.PauseTiming();
    auto bench = std::make_unique<TreeBench>();
    state.ResumeTiming();
    bench->Read(text, false);
    bench->Read(text, true);
    benchmark::DoNotOptimize(bench->Tree().GetCount());
    state.PauseTiming();
    bench.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 2 * kItems);
}
BENCHMARK(BM_SetThenMergingRefresh)->Unit(benchmark::kMillisecond);

}  // namespace
