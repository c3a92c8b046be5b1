// A log of the system: lines with an importance level, 0 the most important.
#ifndef SHARED_LOGS_LOG_H_
#define SHARED_LOGS_LOG_H_

#include <cstddef>
#include <cstdint>
#include <string>

class Log {
 public:
  virtual ~Log() = default;

  // Writes one line when the log is active and `level` is not above the log's own level.
  virtual void Write(const std::string& text, int level) = 0;
  // True when the log is enabled and not suspended.
  virtual bool IsActive() const { return true; }
  // The log's own level, 0 to 3; lines above it are not written.
  virtual int GetLevel() const { return 3; }
  // A hex dump of the bytes, 16 a line, under the rule of Write.
  virtual void WriteHex(const void* bytes, std::size_t length, int level) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    const auto* data = static_cast<const std::uint8_t*>(bytes);
    for (std::size_t line = 0; line < length; line += 16) {
      std::string text;
      for (std::size_t i = line; i < length && i < line + 16; ++i) {
        text += kDigits[data[i] >> 4];
        text += kDigits[data[i] & 0xF];
        text += ' ';
      }
      text.pop_back();
      Write(text, level);
    }
  }
};

#endif  // SHARED_LOGS_LOG_H_
