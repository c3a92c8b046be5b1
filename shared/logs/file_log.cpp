#include "shared/logs/file_log.h"

#include <cstdio>

#include "platform/mfc/exception.h"
#include "platform/mfc/file.h"
#include "platform/win/date_format.h"
#include "platform/win/error.h"
#include "platform/win/files.h"
#include "shared/logs/log_strings.h"
#include "shared/time/system_time.h"

namespace {

// A numbered name is taken at most this often for one open: each is a name no file had.
constexpr int kMostNumberedNames = 100;

std::string HexDumpLine(const unsigned char* bytes, std::size_t count) {
  std::string line;
  char digits[4];
  for (std::size_t i = 0; i < count; ++i) {
    std::snprintf(digits, sizeof digits, " %02x", bytes[i]);
    line += digits;
  }
  line.append(3 * (16 - count), ' ');
  line += '\t';
  for (std::size_t i = 0; i < count; ++i)
    line += bytes[i] <= 32 || bytes[i] >= 128 ? '.' : static_cast<char>(bytes[i]);
  return line;
}

}  // namespace

std::string FormatTimeStampLong(const Talvora::SystemTime& time) {
  if (time.IsExtreme())
    return "-";
  Talvora::SystemTime local(Talvora::SystemTime::kLocal, time);
  win::SYSTEMTIME fields = local;
  char date[256] = {};
  char clock[256] = {};
  if (!win::GetDateFormat(win::LOCALE_USER_DEFAULT, win::DATE_LONGDATE, &fields, nullptr, date,
                          sizeof date))
    date[0] = '\0';
  if (!win::GetTimeFormat(win::LOCALE_USER_DEFAULT, 0, &fields, nullptr, clock, sizeof clock))
    clock[0] = '\0';
  return std::string(date) + " " + clock;
}

FileLog::FileLog() : file_(std::make_unique<mfc::CFile>()) {}

FileLog::~FileLog() = default;

bool FileLog::IsOpen() const {
  Lock lock(*this);
  return file_->IsOpen();
}

bool FileLog::Open() {
  Lock lock(*this);
  if (file_->IsOpen())
    return true;
  if (GetFilePath().GetString().empty())
    return false;
  for (int attempt = 0;; ++attempt) {
    FilePath(GetFilePath().GetParent()).CreateDirectory();
    const std::string path = GetFilePath().GetString();
    mfc::CFileException error;
    if (file_->Open(path, kOpenFlags, &error) || file_->Open(path, kCreateFlags, &error))
      break;
    if (error.m_cause != mfc::CFileException::sharingViolation || attempt == kMostNumberedNames)
      return false;
    FilePath numbered = FilePath::MakeUniqueName(GetFilePath(), Talvora::SystemTime::MinTime());
    numbered.SetKind(GetFilePath().GetKind());
    SetPath(numbered.GetString());
  }
  try {
    if (file_->GetLength() == 0)
      WriteHeader();
  } catch (const mfc::CException&) {
    return true;
  }
  return true;
}

bool FileLog::Append(const std::string& bytes) {
  try {
    file_->SeekToEnd();
    file_->Write(bytes.data(), static_cast<win::UINT>(bytes.size()));
    return true;
  } catch (const mfc::CException&) {
    return false;
  }
}

bool FileLog::WriteLine(const std::string& text) {
  Lock lock(*this);
  if (text.empty() || !Open())
    return true;
  std::string line(static_cast<std::size_t>(std::max(GetIndent(), 0)), '\t');
  line += text;
  line += "\r\n";
  return Append(line);
}

bool FileLog::WriteHexDump(const void* data, std::size_t length) {
  Lock lock(*this);
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (std::size_t at = 0; at < length; at += 16)
    WriteLine(HexDumpLine(bytes + at, std::min<std::size_t>(16, length - at)));
  return true;
}

bool FileLog::WriteHeader() {
  Lock lock(*this);
  const int indent = GetIndent();
  SetIndent(0);
  const bool written = WriteLine(FormatTimeStampLong(Talvora::SystemTime::ClockTime()) + "\r\n");
  SetIndent(indent);
  return written;
}

bool FileLog::WriteFooter() {
  Lock lock(*this);
  const std::string context = GetContext();
  const int indent = GetIndent();
  SetContext(LoadLogText(kDateTimeStamp));
  SetIndent(0);
  const bool written = WriteLine(FormatTimeStampLong(Talvora::SystemTime::ClockTime()));
  SetIndent(indent);
  SetContext(context);
  return written;
}

bool FileLog::CloseFile() {
  Lock lock(*this);
  if (file_->IsOpen()) {
    WriteFooter();
    try {
      file_->Flush();
      file_->Close();
    } catch (const mfc::CException&) {
      file_->Abort();
    }
  }
  return true;
}

bool FileLog::DeleteFile() {
  Lock lock(*this);
  CloseFile();
  return win::DeleteFile(GetFilePath().GetString().c_str()) != win::FALSE;
}
