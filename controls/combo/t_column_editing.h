// TColumnEditing: in-place editing whose columns are the XML control's column definitions: a
// cell is editable when its column has an Edit element, an edit takes its column's edit type,
// control and Fill method, a drop-down editor is an XMLComboControl, and committing from it
// makes the chosen entry's image the pending image of the edit. XMLCtrl gives GetXMLControl.
#ifndef CONTROLS_COMBO_T_COLUMN_EDITING_H_
#define CONTROLS_COMBO_T_COLUMN_EDITING_H_

#include <memory>

#include "controls/combo/xml_combo_control.h"
#include "controls/edit/t_editable_item_control.h"
#include "controls/xml/xml_list_column.h"

namespace EditableItemControl {

template <class Ctrl, class XMLCtrl, class Key, Key kNoKey>
class TColumnEditing : public TEditableItemControl<Ctrl, XMLCtrl, Key, kNoKey> {
 public:
  using Editing = TEditableItemControl<Ctrl, XMLCtrl, Key, kNoKey>;
  using Editing::Editing;

  bool BeginEdit(Key item, int column) override {
    if (const XMLListColumn* definition = ColumnAt(column)) {
      this->edit_type_ = definition->GetEditType();
      this->control_type_ = definition->GetEditControl();
      this->fill_method_ = definition->GetFillName();
    }
    return Editing::BeginEdit(item, column);
  }
  bool IsEditable(Key, int column) override {
    const XMLListColumn* definition = ColumnAt(column);
    return definition && definition->GetEditType() != XMLListColumn::kNoEdit;
  }
  void EndEdit(bool commit) override {
    if (commit && this->control_type_ == kDropDownList)
      Xml().GetXMLControl().SetPendingImage(XMLComboControl::ChosenImage(this->GetEditor()));
    Editing::EndEdit(commit);
  }
  std::unique_ptr<mfc::CComboBox> CreateComboBox(win::DWORD style,
                                                 const win::RECT& rect,
                                                 mfc::CWnd* parent,
                                                 win::UINT id) override {
    return XMLComboControl::CreateEditor(style, rect, parent, id);
  }

 protected:
  // The definition of `column`; null beyond the defined columns.
  const XMLListColumn* ColumnAt(int column) {
    const auto& columns = Xml().GetXMLControl().GetColumns();
    return column >= 0 && column < static_cast<int>(columns.size())
               ? &columns[static_cast<std::size_t>(column)]
               : nullptr;
  }

 private:
  XMLCtrl& Xml() { return static_cast<XMLCtrl&>(*this); }
};

}  // namespace EditableItemControl

#endif  // CONTROLS_COMBO_T_COLUMN_EDITING_H_
