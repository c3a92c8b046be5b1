// XMLArchiveException: why an XML archive operation failed. Code 9: a value or element that
// reading needs is missing or malformed; code 10: the XML parser failed, or a binary block could
// not be encoded.
#ifndef SHARED_XML_XML_ARCHIVE_EXCEPTION_H_
#define SHARED_XML_XML_ARCHIVE_EXCEPTION_H_

#include <cstdint>

class XMLArchive;

class XMLArchiveException {
 public:
  static constexpr std::int32_t kReadFailed = 9;
  static constexpr std::int32_t kParserFailed = 10;

  XMLArchiveException(std::int32_t code, const XMLArchive* archive, std::uint32_t error)
      : code_(code), archive_(archive), error_(error) {}
  XMLArchiveException(const XMLArchiveException&) = default;
  XMLArchiveException& operator=(const XMLArchiveException&) = default;
  virtual ~XMLArchiveException() = default;

  std::int32_t GetCode() const { return code_; }
  // The archive that raised it; valid only while that archive lives.
  const XMLArchive* GetArchive() const { return archive_; }
  // The Win32 error carried.
  std::uint32_t GetError() const { return error_; }

 private:
  std::int32_t code_;
  const XMLArchive* archive_;
  std::uint32_t error_;
};

#endif  // SHARED_XML_XML_ARCHIVE_EXCEPTION_H_
