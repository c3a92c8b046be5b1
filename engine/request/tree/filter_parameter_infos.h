// The parameters and answers of the filter requests: the executor's filter list as "Filter"
// elements, a list sent back that replaces it, and the files a filter search found since the
// last poll.
#ifndef ENGINE_REQUEST_TREE_FILTER_PARAMETER_INFOS_H_
#define ENGINE_REQUEST_TREE_FILTER_PARAMETER_INFOS_H_

#include "engine/request/list_parameter_info.h"
#include "engine/request/parameter_info.h"

class FileTreeFilterList;
class FilterResultsList;

class GetFilterListParameterInfo : public ListParameterInfo {
 public:
  // Reading: the list parameters. Writing: one "Filter" per filter of the list (none without a
  // list), with the search-filter icon when an image list is set.
  void Serialize(XMLArchive& archive) override;

  // Not owned.
  void SetFilterList(FileTreeFilterList* filters) { filters_ = filters; }

 private:
  FileTreeFilterList* filters_ = nullptr;
};

class SetFilterListParameterInfo : public ParameterInfo {
 public:
  // Not owned.
  explicit SetFilterListParameterInfo(FileTreeFilterList& filters)
      : ParameterInfo(0), filters_(filters) {}

  // Reading only: the list is emptied, then takes the consecutive "Filter" elements, a filter
  // equal to one read before it dropped. A filter that cannot be read fails the reading.
  void Serialize(XMLArchive& archive) override;

 private:
  FileTreeFilterList& filters_;
};

class FilterResultsListParameterInfo : public ParameterInfo {
 public:
  // Not owned.
  explicit FilterResultsListParameterInfo(FilterResultsList& results)
      : ParameterInfo(0), results_(results) {}

  // Writing only: the results not handed over yet, each as a "FilterResult" element (they leave
  // the list); without any, "Finished" when the search has ended, else nothing.
  void Serialize(XMLArchive& archive) override;

 private:
  FilterResultsList& results_;
};

#endif  // ENGINE_REQUEST_TREE_FILTER_PARAMETER_INFOS_H_
