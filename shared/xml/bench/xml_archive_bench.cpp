// Writing many distinct elements under one parent with the archive's default setting, which
// replaces an element of the same name.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/xml/tests/xml_parser_registration.h"
#include "shared/xml/xml_archive.h"
#include "shared/xml/xml_dom_document.h"

namespace {

xml_testing::XmlParserMachine& Machine() {
  static xml_testing::XmlParserMachine machine;
  return machine;
}

void BM_WriteDistinctElementsReplacingSameNamed(benchmark::State& state) {
  Machine();
  const int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    XMLDOMDocument document;
    document.LoadXML(win::AnsiToBstr("<r/>"));
    XMLArchive archive(document, false, false);
    for (int i = 0; i < count; ++i) {
      archive << XMLArchive::Tag("Value" + std::to_string(i)) << i;
    }
    benchmark::DoNotOptimize(archive.GetCurrent().IsValid());
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_WriteDistinctElementsReplacingSameNamed)
    ->Arg(1000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
