// The column beside the wizard's pages that sums up the migration: the chosen method, type and
// progress under their labels, with a small mark beside the rows of the current step. Its eight
// text controls are children of the window the column is drawn on (the sheet).
#ifndef WIZARD_UI_MIGRATION_STATUS_INFO_H_
#define WIZARD_UI_MIGRATION_STATUS_INFO_H_

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "shared/ui/bitmap.h"

namespace mfc {
class CWnd;
}
class GrellStatic;

class MigrationStatusInfo {
 public:
  // The rows, top to bottom.
  enum Row {
    kHeading = 0,
    kMethodLabel = 1,
    kMethodValue = 2,
    kTypeLabel = 3,
    kTypeValue = 4,
    kProgressLabel = 5,
    kProgressValue = 6,
    kSummaryLabel = 7,
    kRowCount = 8,
  };

  // Loads the rows' texts and the mark; makes no window.
  MigrationStatusInfo();
  MigrationStatusInfo(const MigrationStatusInfo&) = delete;
  MigrationStatusInfo& operator=(const MigrationStatusInfo&) = delete;
  virtual ~MigrationStatusInfo();

  // Makes and lays out the controls as hidden children of `window`.
  void Create(mfc::CWnd* window);
  void DestroyControls();
  // Shows or hides the controls for `window`, which becomes their owner.
  void Show(bool show, mfc::CWnd* window);
  bool IsVisible() const { return visible_; }
  // A value row's text gets "- " in front unless it starts with '-' already.
  void SetText(int row, unsigned string_id);
  // Marks or unmarks a row; drawn at the next Redraw.
  void SetHighlighted(int row, bool on);
  // Repaints the controls at once, then the marks.
  void Redraw();

  GrellStatic* GetRowControl(int row) const;
  const std::vector<int>& GetMarkedRows() const { return marked_rows_; }

 private:
  void CreateRowControl(int row, int left, int* top, double space_factor);
  // Left of the row's control, ending where it begins, 2 pixels below its top.
  win::RECT GetMarkerRect(int row) const;
  void DrawMarkers();

  mfc::CWnd* window_ = nullptr;
  std::map<int, std::unique_ptr<GrellStatic>> controls_;
  std::map<int, std::string> row_texts_;
  std::map<int, int> row_ids_;
  Bitmap marker_;
  win::SIZE marker_size_{0, 0};
  std::vector<int> marked_rows_;
  bool visible_ = false;
};

#endif  // WIZARD_UI_MIGRATION_STATUS_INFO_H_
