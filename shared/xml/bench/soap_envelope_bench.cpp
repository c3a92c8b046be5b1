// Building and parsing a SOAP envelope of about 10 MB: parameters written through the XML
// archive, the message text taken, and the text parsed back and read.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/com/bstr.h"
#include "platform/xml/tests/xml_parser_registration.h"
#include "shared/xml/soap_envelope.h"
#include "shared/xml/xml_archive.h"

namespace {

constexpr int kItems = 100000;  // about 100 bytes of text each

xml_testing::XmlParserMachine& Machine() {
  static xml_testing::XmlParserMachine machine;
  return machine;
}

std::string BuildEnvelope() {
  SOAPEnvelope envelope("GetFileTreeResponse", "urn:kyv/KYVEngine/SOAP");
  XMLArchive archive(envelope.GetBody().GetMethodElement(), false, false);
  archive.SetReplaceSameNamed(false);
  for (int i = 0; i < kItems; ++i) {
    XMLArchive::ElementScope item(archive, "Item");
    archive << XMLArchive::Tag("Path") << "C:\\Documents and Settings\\User\\My Documents\\file"
            << XMLArchive::Tag("Size") << static_cast<std::uint32_t>(i)
            << XMLArchive::Tag("Selected") << (i % 2 == 0);
  }
  win::UniqueBstr text(envelope.GetXML());
  return win::BstrToAnsi(text.Get()).value_or(std::string());
}

void BM_BuildEnvelope(benchmark::State& state) {
  Machine();
  size_t bytes = 0;
  for (auto _ : state) {
    const std::string text = BuildEnvelope();
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_BuildEnvelope)->Unit(benchmark::kMillisecond);

void BM_ParseEnvelope(benchmark::State& state) {
  Machine();
  const std::string text = BuildEnvelope();
  for (auto _ : state) {
    SOAPEnvelope envelope(text);
    XMLArchive archive(envelope.GetBody().GetMethodElement(), true, false);
    int read = 0;
    while (!archive.CurrentName().empty()) {
      XMLArchive::ElementScope item(archive, "Item");
      std::string path;
      std::uint32_t size = 0;
      bool selected = false;
      archive >> XMLArchive::Tag("Path") >> path >> XMLArchive::Tag("Size") >> size >>
          XMLArchive::Tag("Selected") >> selected;
      ++read;
    }
    if (read != kItems || !envelope.IsValid()) {
      state.SkipWithError("the envelope did not read back");
    }
  }
  state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ParseEnvelope)->Unit(benchmark::kMillisecond);

}  // namespace
