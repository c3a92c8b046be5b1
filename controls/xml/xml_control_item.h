// The item model every XML-driven control shares: a name/value set plus a name, a title, state
// flags and owned children, embedded in the native item of a window, and the item's XML.
#ifndef CONTROLS_XML_XML_CONTROL_ITEM_H_
#define CONTROLS_XML_XML_CONTROL_ITEM_H_

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "shared/xml/xml_object.h"

class XMLImageList;

namespace XMLControl {

// What does not depend on the kind of native item. A name equal to the title is never stored:
// `GetName` then answers the title.
class XMLControlItemBase : public XMLObject {
 public:
  enum Flag { kEnabled = 1, kCurrent = 2, kHidden = 4 };

  XMLControlItemBase();
  XMLControlItemBase(const XMLControlItemBase&) = delete;
  XMLControlItemBase& operator=(const XMLControlItemBase&) = delete;
  ~XMLControlItemBase() override;

  // "Name" sets the name, "" and "Title" the title, any other name a pair.
  void Set(const std::string& name, const std::string& value) override;

  virtual bool IsValid() const;
  virtual bool IsEnabled() const;
  virtual void SetEnabled(bool enabled);
  // Delivered by the latest refill.
  virtual bool IsCurrent() const;
  virtual void SetCurrent(bool current);
  virtual bool IsHidden() const;
  virtual void SetHidden(bool hidden);
  virtual std::string GetName() const;
  virtual void SetName(const std::string& name);
  // The native item's text.
  virtual std::string GetTitle() const = 0;
  virtual void SetTitle(const std::string& title);
  // "Name": the name; "" or "Title": the title; any other name: the pair's value.
  virtual std::string GetValue(const std::string& name) const;
  // Reads or writes the item inside its element. `filter`, when given, holds the element names
  // a request asked for. Icons are read into and written from `images` in `format` and
  // `colours` (the icon enumerations), placed on columns by `column_names` (the columns'
  // element names); without an image list they are skipped. Reading an empty or missing Name
  // raises XMLArchiveException code 9 with Win32 13.
  virtual void SerializeItem(XMLArchive& archive,
                             int format,
                             int colours,
                             const std::set<std::string>* filter,
                             XMLImageList* images,
                             const std::vector<std::string>* column_names);
  // Without icons.
  void SerializeItem(XMLArchive& archive, const std::set<std::string>* filter) {
    SerializeItem(archive, 0, 1, filter, nullptr, nullptr);
  }
  virtual int GetFlags() const;
  virtual void SetFlags(int flags);

  // The image of a column, -1 for none.
  virtual int GetColumnImage(int column) const = 0;
  virtual void SetColumnImage(int column, int image) = 0;

 protected:
  // Copies the name, the flags and the pairs.
  void AssignFrom(const XMLControlItemBase& other);

  virtual void SetOwnerTitle(const std::string& title) = 0;
  // The combo's selection or the list's check box.
  virtual bool IsOwnerSelected() const = 0;
  virtual void SetOwnerSelected(bool selected) = 0;

 private:
  void SetFlag(int flag, bool on);
  void ReadItem(XMLArchive& archive,
                int format,
                int colours,
                const std::set<std::string>* filter,
                XMLImageList* images,
                const std::vector<std::string>* column_names);
  void WriteItem(XMLArchive& archive,
                 int format,
                 int colours,
                 const std::set<std::string>* filter,
                 XMLImageList* images,
                 const std::vector<std::string>* column_names);

  int flags_ = kEnabled;
  std::string name_;
};

// Item is the native item object that embeds this one: it provides GetText, SetText,
// IsSelected, SetSelected, GetImage and SetImage (by column).
template <class Item>
class TXMLControlItem : public XMLControlItemBase {
 public:
  explicit TXMLControlItem(Item* owner) : owner_(owner) {}

  // Copies the name, the flags and the pairs of another item; the owner and the children stay.
  void CopyFrom(const TXMLControlItem& other) { AssignFrom(other); }

  std::string GetTitle() const override { return owner_->GetText(); }
  int GetColumnImage(int column) const override { return owner_->GetImage(column); }
  void SetColumnImage(int column, int image) override { owner_->SetImage(column, image); }

  const std::vector<std::unique_ptr<Item>>& GetChildren() const { return children_; }
  void AddChild(std::unique_ptr<Item> child) { children_.push_back(std::move(child)); }
  // Takes child `index` out of the list.
  std::unique_ptr<Item> ReleaseChild(std::size_t index) {
    std::unique_ptr<Item> child = std::move(children_[index]);
    children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(index));
    return child;
  }
  // Empties the child list; the children are deleted only when asked, and are otherwise left
  // to the one that took them.
  void DeleteChildren(bool delete_them) {
    if (!delete_them) {
      for (auto& child : children_) {
        child.release();
      }
    }
    children_.clear();
  }

 protected:
  void SetOwnerTitle(const std::string& title) override { owner_->SetText(title); }
  bool IsOwnerSelected() const override { return owner_->IsSelected(); }
  void SetOwnerSelected(bool selected) override { owner_->SetSelected(selected); }

 private:
  Item* owner_;
  std::vector<std::unique_ptr<Item>> children_;
};

}  // namespace XMLControl

#endif  // CONTROLS_XML_XML_CONTROL_ITEM_H_
