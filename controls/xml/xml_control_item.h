// The item model every XML-driven control shares: a name/value set plus a name, a title, state
// flags and owned children, embedded in the native item of a window, and the item's XML.
#ifndef CONTROLS_XML_XML_CONTROL_ITEM_H_
#define CONTROLS_XML_XML_CONTROL_ITEM_H_

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "shared/xml/xml_object.h"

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
  // a request asked for. Reading an empty or missing Name raises XMLArchiveException code 9 with
  // Win32 13.
  virtual void SerializeItem(XMLArchive& archive, const std::set<std::string>* filter);
  virtual int GetFlags() const;
  virtual void SetFlags(int flags);

 protected:
  virtual void SetOwnerTitle(const std::string& title) = 0;
  // The combo's selection or the list's check box.
  virtual bool IsOwnerSelected() const = 0;
  virtual void SetOwnerSelected(bool selected) = 0;

 private:
  void SetFlag(int flag, bool on);
  void ReadItem(XMLArchive& archive, const std::set<std::string>* filter);
  void WriteItem(XMLArchive& archive, const std::set<std::string>* filter);

  int flags_ = kEnabled;
  std::string name_;
};

// Item is the native item object that embeds this one: it provides GetText, SetText,
// IsSelected and SetSelected.
template <class Item>
class TXMLControlItem : public XMLControlItemBase {
 public:
  explicit TXMLControlItem(Item* owner) : owner_(owner) {}

  std::string GetTitle() const override { return owner_->GetText(); }

  const std::vector<std::unique_ptr<Item>>& GetChildren() const { return children_; }
  void AddChild(std::unique_ptr<Item> child) { children_.push_back(std::move(child)); }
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
