// XMLObject: an ordered set of name and text pairs, written as sibling elements.
#ifndef SHARED_XML_XML_OBJECT_H_
#define SHARED_XML_XML_OBJECT_H_

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

class XMLArchive;

class XMLObject {
 public:
  XMLObject();
  XMLObject(const XMLObject& other);
  XMLObject& operator=(const XMLObject& other);
  virtual ~XMLObject();

  // Names compare exactly.
  virtual bool Has(const std::string& name) const;
  // The first pair's value, or an empty text.
  virtual const std::string& Get(const std::string& name) const;
  // Replaces the first pair's value, or appends a pair.
  virtual void Set(const std::string& name, const std::string& value);
  // Reading: the elements from the current one on, up to `stop_name` (left unread) or the last;
  // with `names`, only those pairs are kept. Writing: the pairs up to `stop_name`, those in
  // `names` when given.
  virtual void Serialize(XMLArchive& archive,
                         const std::string& stop_name = std::string(),
                         const std::set<std::string>* names = nullptr);

  // True when the value begins with '1', 'T' or 't'.
  bool GetBool(const std::string& name) const;
  void SetBool(const std::string& name, bool value);
  int GetInt(const std::string& name) const;
  void SetInt(const std::string& name, int value);

 private:
  using Pairs = std::vector<std::pair<std::string, std::string>>;

  std::unique_ptr<Pairs> pairs_;
};

#endif  // SHARED_XML_XML_OBJECT_H_
