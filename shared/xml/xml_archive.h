// XMLArchive: typed XML serialization over one DOM node, in one direction. Reading takes values
// out of the node's child elements in order; writing adds them as new child elements. A Tag
// names the next item (element, attribute or CDATA section), the value that follows is read or
// written under that name. Failures raise XMLArchiveException.
#ifndef SHARED_XML_XML_ARCHIVE_H_
#define SHARED_XML_XML_ARCHIVE_H_

#include <cstdint>
#include <memory>
#include <string>

#include "shared/xml/xml_archive_exception.h"
#include "shared/xml/xml_dom_document.h"
#include "shared/xml/xml_dom_node.h"

class SameNamedChildren;
class XMLTime;

class XMLArchive {
 public:
  // How the next value is read or written.
  enum Kind : std::int32_t { kElement = 1, kAttribute = 2, kCData = 4 };

  class Tag {
   public:
    Tag(std::string name, std::int32_t kind = kElement) : name_(std::move(name)), kind_(kind) {}
    std::string GetName() const { return name_; }
    std::int32_t GetKind() const { return kind_; }

   private:
    std::string name_;
    std::int32_t kind_;
  };

  // Enters an element for its lifetime.
  class ElementScope {
   public:
    ElementScope(XMLArchive& archive, const std::string& name);
    ElementScope(const ElementScope&) = delete;
    ElementScope& operator=(const ElementScope&) = delete;
    // Leaves the element, unless an exception is passing (the archive is then discarded).
    ~ElementScope() noexcept(false);

   private:
    XMLArchive* archive_;
    int exceptions_;
  };

  // Keeps every element written for its lifetime, also one named like an earlier sibling.
  class KeepSameNamed {
   public:
    explicit KeepSameNamed(XMLArchive& archive)
        : archive_(&archive), replace_(archive.GetReplaceSameNamed()) {
      archive.SetReplaceSameNamed(false);
    }
    KeepSameNamed(const KeepSameNamed&) = delete;
    KeepSameNamed& operator=(const KeepSameNamed&) = delete;
    ~KeepSameNamed() { archive_->SetReplaceSameNamed(replace_); }

   private:
    XMLArchive* archive_;
    bool replace_;
  };

  // Reads a value only when its element is the one that comes next.
  class OptionalReader {
   public:
    explicit OptionalReader(XMLArchive& archive) : archive_(&archive), tag_(std::string()) {}
    OptionalReader& operator=(const std::string& name);
    bool IsAt() const;
    OptionalReader& operator>>(std::string& value);
    OptionalReader& operator>>(bool& value);
    OptionalReader& operator>>(int& value);
    OptionalReader& operator>>(XMLTime& value);

   private:
    template <class T>
    OptionalReader& Read(T& value);

    XMLArchive* archive_;
    Tag tag_;
  };

  // A block of bytes read or written as Base64 without line breaks.
  class Binary {
   public:
    // For writing `size` bytes.
    Binary(const void* data, std::int32_t size);
    // For reading into `capacity` bytes; a null buffer lets the archive allocate one.
    Binary(void* data, std::int32_t capacity);
    Binary(const Binary&) = delete;
    Binary& operator=(const Binary&) = delete;
    ~Binary();

    const unsigned char* GetData() const { return data_; }
    std::int32_t GetSize() const { return size_; }
    std::int32_t GetLength() const { return length_; }

   private:
    friend class XMLArchive;

    unsigned char* data_;
    std::int32_t size_;
    std::int32_t length_ = 0;
    bool owned_ = false;
  };

  // Windows' "unsigned int" form (decimal), apart from the 32-bit hexadecimal one.
  struct UnsignedInt {
    unsigned int value;
  };

  XMLArchive(const XMLDOMNode& node, bool loading, bool search_by_name);
  XMLArchive(const XMLDOMDocument& document, bool loading, bool search_by_name);
  XMLArchive(const XMLArchive&) = default;
  XMLArchive& operator=(const XMLArchive&) = default;
  virtual ~XMLArchive();

  bool IsLoading() const { return loading_; }
  bool IsStoring() const { return !loading_; }
  bool GetSearchByName() const { return search_by_name_; }
  void SetSearchByName(bool search) { search_by_name_ = search; }
  bool GetReplaceSameNamed() const { return replace_same_named_; }
  void SetReplaceSameNamed(bool replace) { replace_same_named_ = replace; }
  const XMLDOMNode& GetParent() const { return parent_; }
  const XMLDOMNode& GetCurrent() const { return current_; }

  void BeginElement(const std::string& name);
  void EndElement();
  // Kind 1 or 4: the name of the element read next; kind 2: the attribute read last.
  std::string CurrentName(std::int32_t kind = kElement) const;
  bool HasAttribute(const std::string& name) const;

  // One operation for both directions.
  XMLArchive& operator<<(const Tag& tag);
  XMLArchive& operator>>(const Tag& tag);

  XMLArchive& operator<<(std::uint8_t value);
  XMLArchive& operator<<(std::uint16_t value);
  XMLArchive& operator<<(std::uint32_t value);
  XMLArchive& operator<<(int value);
  XMLArchive& operator<<(std::int16_t value);
  XMLArchive& operator<<(UnsignedInt value);
  XMLArchive& operator<<(char value);
  XMLArchive& operator<<(const std::string& value);
  XMLArchive& operator<<(const char* value);
  XMLArchive& operator<<(bool value);
  XMLArchive& operator<<(std::uint64_t value);
  XMLArchive& operator<<(Binary& value);
  XMLArchive& operator<<(XMLTime& value);

  XMLArchive& operator>>(std::uint8_t& value);
  XMLArchive& operator>>(std::uint16_t& value);
  XMLArchive& operator>>(std::uint32_t& value);
  XMLArchive& operator>>(int& value);
  XMLArchive& operator>>(std::int16_t& value);
  XMLArchive& operator>>(UnsignedInt& value);
  XMLArchive& operator>>(char& value);
  XMLArchive& operator>>(std::string& value);
  XMLArchive& operator>>(bool& value);
  XMLArchive& operator>>(std::int64_t& value);
  XMLArchive& operator>>(Binary& value);
  XMLArchive& operator>>(XMLTime& value);

  // Writes one value by the current kind; a non-empty `name` overrides the pending one.
  void WriteValue(const std::string& text, const std::string& name = std::string());
  // The text of the current value by the current kind, which then returns to 1.
  std::string ReadText();
  // Reading: moves to the next element, past attributes of the current one not read yet.
  void SkipElement();

 private:
  template <class Operation>
  auto Guarded(Operation operation);

  [[noreturn]] void Fail(std::uint32_t error) const;
  [[noreturn]] void FailWithLastError() const;

  void ApplyTag(const Tag& tag);
  XMLArchive& Write(const std::string& text);
  std::string ReadValue();
  void Advance();
  XMLDOMNode NextElementSibling(const XMLDOMNode& node);
  XMLDOMNode FirstElementChild(const XMLDOMNode& node);
  void WriteElement(const std::string& name, const std::string& text);

  bool loading_;
  std::int32_t depth_ = 0;
  XMLDOMDocument document_;
  XMLDOMNode parent_;
  XMLDOMNode current_;
  std::string pending_name_;
  bool search_by_name_;
  bool replace_same_named_ = true;
  std::int32_t kind_ = kElement;
  std::int32_t attribute_count_ = 0;
  bool attributes_done_ = false;
  // Shared by copies, which write into the same nodes.
  std::shared_ptr<SameNamedChildren> same_named_;
};

#endif  // SHARED_XML_XML_ARCHIVE_H_
