/*
 * These serializers each work mostly in one direction: the filter list goes out, a replacement
 * list comes in, and found files are handed over in batches as the client polls.
 */
#include "engine/request/tree/filter_parameter_infos.h"

#include <vector>

#include "engine/dispatch/request_names.h"
#include "engine/files/file_tree_filter_list.h"
#include "engine/files/filter_results_list.h"

void GetFilterListParameterInfo::Serialize(XMLArchive& archive) {
  ListParameterInfo::Serialize(archive);
  if (archive.IsLoading() || !filters_)
    return;
  XMLArchive::KeepSameNamed keep(archive);
  filters_->SerializeXML(archive, this);
}

void SetFilterListParameterInfo::Serialize(XMLArchive& archive) {
  if (archive.IsStoring())
    return;
  filters_.Clear();
  filters_.SerializeXML(archive);
}

void FilterResultsListParameterInfo::Serialize(XMLArchive& archive) {
  if (archive.IsLoading())
    return;
  const std::vector<FilterResult> results = results_.TakeResults();
  if (results.empty()) {
    // Finished is asked about when a batch is empty, so the last results go out in one answer and
    // the end is reported by a later poll.
    if (results_.IsFinished()) {
      TParameterInfo<bool> finished(request_names::kFinished, true, 0);
      finished.Serialize(archive);
    }
    return;
  }
  XMLArchive::KeepSameNamed keep(archive);
  for (const FilterResult& result : results) {
    XMLArchive::ElementScope element(archive, "FilterResult");
    result.SerializeXML(archive);
  }
}
