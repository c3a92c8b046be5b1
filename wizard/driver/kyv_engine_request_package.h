// Request packages: what a driver sends to the engine and what it reads back. A package names its
// method, tells whether its request and its reply are complete, and reports how far it got (0 not
// sent, 1 sent, 2 answered with success, 3 answered with a fault). The transaction reaches a
// package's contents by visiting it, so each kind decides how it is written and read.
#ifndef WIZARD_DRIVER_KYV_ENGINE_REQUEST_PACKAGE_H_
#define WIZARD_DRIVER_KYV_ENGINE_REQUEST_PACKAGE_H_

#include <cstdint>
#include <string>

#include "shared/memory/reference_counter.h"
#include "shared/values/value_property_manager.h"
#include "shared/xml/xml_dom_node.h"

class EncryptedString;
class ValueRequestPackage;
class XMLDOMNodeRequestPackage;

class KYVEngineRequestVisitor {
 public:
  virtual ~KYVEngineRequestVisitor() = default;
  virtual void Visit(XMLDOMNodeRequestPackage& package) = 0;
  virtual void Visit(ValueRequestPackage& package) = 0;
};

class KYVEngineRequestPackage : public ReferenceCounter<VirtualExclusiveAccess<FreeAccess>> {
 public:
  enum PackageStatus : std::int32_t { kNotSent = 0, kSent = 1, kSucceeded = 2, kFailed = 3 };

  virtual std::string MethodName() const = 0;
  virtual bool IsRequestComplete() const = 0;
  virtual bool IsReplyComplete() const = 0;
  virtual std::int32_t Status() const = 0;
  // Marks the package sent, then lets the visitor handle its kind.
  virtual void Accept(KYVEngineRequestVisitor& visitor) = 0;
};

using KYVEngineRequestPackagePtr = ShareableReferenceCounterPtr<KYVEngineRequestPackage>;

// A package whose request and reply are property bags. The request bag holds the text property
// "Method" and the method's parameters in the order they are sent; the reply bag receives
// "Method", "Success" and the reply's values. Subclasses build their completeness and status from
// the three rules below.
class ValueRequestPackage : public KYVEngineRequestPackage {
 public:
  void Accept(KYVEngineRequestVisitor& visitor) override;

  ValuePropertyManager& GetRequest() { return request_; }
  const ValuePropertyManager& GetRequest() const { return request_; }
  ValuePropertyManager& GetReply() { return reply_; }
  const ValuePropertyManager& GetReply() const { return reply_; }

 protected:
  // Request properties are added removable and unique, so an identical one is not added twice.
  void AddText(const std::string& name, const std::string& value);
  void AddInteger(const std::string& name, std::int32_t value);
  void AddBoolean(const std::string& name, bool value);
  // "Password" as the Base64 text of the cipher bytes alone; without cipher bytes an empty text
  // when `empty_when_none`, else nothing.
  void AddPassword(const EncryptedString& password, bool empty_when_none);

  // The request bag holds "Method".
  bool HasMethod() const;
  bool HasRequestValue(const std::string& name) const;
  bool HasReplyValue(const std::string& name) const;
  // The reply bag holds "Success".
  bool HasSuccess() const;
  // 2 or 3 by the reply's "Success", else 1 once sent, else 0.
  std::int32_t StatusFromReply() const;
  // The request's "Method" text; empty when there is none.
  std::string MethodFromRequest() const;
  // A reply value as text; empty when missing.
  std::string GetReplyText(const std::string& name) const;
  // A reply value as a flag: true when its text begins with '1', 'T' or 't'; false when missing.
  bool GetReplyBoolean(const std::string& name) const;
  // A reply value read as atoi reads it (0 when it holds no number); `missing` when absent.
  std::int32_t GetReplyInteger(const std::string& name, std::int32_t missing) const;

 private:
  ValuePropertyManager request_;
  ValuePropertyManager reply_;
  bool sent_ = false;
};

// A value package of one fixed method: its constructor puts "Method" first into the request bag,
// and the completeness tests and the status take their base forms unless a method needs more.
class MethodRequestPackage : public ValueRequestPackage {
 public:
  std::string MethodName() const override { return method_; }
  bool IsRequestComplete() const override { return HasMethod(); }
  bool IsReplyComplete() const override { return HasSuccess(); }
  std::int32_t Status() const override { return StatusFromReply(); }

 protected:
  explicit MethodRequestPackage(const char* method);

 private:
  const char* method_;
};

// A package whose request is one XML element; its method name is set before it is sent.
class XMLDOMNodeRequestPackage : public KYVEngineRequestPackage {
 public:
  explicit XMLDOMNodeRequestPackage(const XMLDOMNode* request) : request_(request) {}

  std::string MethodName() const override { return method_name_; }
  bool IsRequestComplete() const override;
  bool IsReplyComplete() const override { return reply_.IsValid(); }
  std::int32_t Status() const override { return status_; }
  void Accept(KYVEngineRequestVisitor& visitor) override;

  void SetMethodName(const std::string& name) { method_name_ = name; }
  void SetStatus(std::int32_t status) { status_ = status; }
  const XMLDOMNode* GetRequestNode() const { return request_; }
  const XMLDOMNode& GetReplyNode() const { return reply_; }
  void SetReplyNode(const XMLDOMNode& node) { reply_ = node; }

 private:
  std::string method_name_;
  const XMLDOMNode* request_;
  XMLDOMNode reply_;
  std::int32_t status_ = kNotSent;
};

#endif  // WIZARD_DRIVER_KYV_ENGINE_REQUEST_PACKAGE_H_
