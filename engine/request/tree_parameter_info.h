// The parameters every tree request reads: the node whose children are listed (empty: the root),
// whether to list the node's own item instead, to descend, to list selected items only and to
// re-read the node from the machine first, then the icon part; and the status that cancels a long
// listing.
#ifndef ENGINE_REQUEST_TREE_PARAMETER_INFO_H_
#define ENGINE_REQUEST_TREE_PARAMETER_INFO_H_

#include <string>

#include "engine/request/icon_format_parameter_info.h"
#include "engine/request/parameter_info.h"
#include "shared/process/status.h"

class TreeParameterInfo : public ParameterInfo, public IconFormatParameterInfo {
 public:
  explicit TreeParameterInfo(std::string parent_path = {},
                             bool parent_data_only = false,
                             bool recurse = true,
                             bool selected_only = false,
                             bool refresh = false);

  // Reading: the optional "ParentPath" (trimmed), "ParentDataOnly", "SelectedOnly", "Recurse"
  // and "Refresh" in this order, then the icon part. Writing: "ParentPath" only.
  void Serialize(XMLArchive& archive) override;

  virtual const std::string& GetParentPath() const { return parent_path_; }
  virtual bool IsParentDataOnly() const { return parent_data_only_; }
  virtual bool IsRecursive() const { return recurse_; }
  virtual bool IsRefresh() const { return refresh_; }
  virtual bool IsSelectedOnly() const { return selected_only_; }
  virtual void SetParentPath(const std::string& path) { parent_path_ = path; }
  virtual void SetParentDataOnly(bool on) { parent_data_only_ = on; }
  virtual void SetRecursive(bool on) { recurse_ = on; }
  void SetRefresh(bool on) { refresh_ = on; }
  void SetSelectedOnly(bool on) { selected_only_ = on; }

  // The status whose cancellation stops a long listing (the request's); none by default.
  void SetCancellation(const StatusPtr& status) { cancellation_ = status; }
  // True once that status was cancelled: a listing stops where it is.
  bool IsCancelled() const { return cancellation_ && cancellation_->IsCancelled(); }

 private:
  std::string parent_path_;
  bool parent_data_only_;
  bool recurse_;
  bool selected_only_;
  bool refresh_;
  StatusPtr cancellation_;
};

#endif  // ENGINE_REQUEST_TREE_PARAMETER_INFO_H_
