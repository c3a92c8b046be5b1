#include "shared/logs/log.h"

#include <algorithm>

#include "platform/res/afx_resource.h"
#include "platform/res/resource.h"
#include "platform/win/handle_table.h"
#include "platform/win/sync.h"
#include "platform/win/waitable.h"
#include "shared/files/default_file_names.h"
#include "shared/logs/secret_mask.h"

Log::Log() = default;

Log::Log(const Log& other)
    : suspend_count_(other.suspend_count_),
      level_(other.GetLevel()),
      indent_(other.indent_),
      enabled_(other.IsActive()),
      path_(other.GetFilePath()) {}

Log::~Log() {
  if (mutex_)
    win::CloseHandle(mutex_);
}

void Log::SetContext(const std::string&) {}

std::string Log::GetContext() const {
  return std::string();
}

void Log::SetPath(const std::string& path) {
  SetFilePath(FilePath(DefaultFileNames::GetInstance().MakeLogFilePath(path, true)));
}

std::string Log::GetPath() const {
  Lock lock(*this);
  return path_.GetString();
}

bool Log::DeleteFile() {
  return true;
}

bool Log::CloseFile() {
  return true;
}

bool Log::WriteHexDump(const void*, std::size_t) {
  return true;
}

bool Log::WriteLine(const std::string&) {
  return true;
}

void Log::SetFilePath(const FilePath& path) {
  Lock lock(*this);
  path_ = path;
}

win::HANDLE Log::GetMutex() const {
  if (!mutex_ && !path_.GetString().empty()) {
    std::string name = path_.GetString();
    std::replace(name.begin(), name.end(), '\\', '_');
    mutex_ = win::CreateMutex(nullptr, win::FALSE, (kMutexPrefix + name).c_str());
  }
  return mutex_;
}

Log::Lock::Lock(const Log& log) : log_(log) {
  log_.local_.Lock();
  if (log_.depth_++ == 0) {
    log_.held_mutex_ = log_.GetMutex();
    if (log_.held_mutex_)
      win::WaitForSingleObject(log_.held_mutex_, win::INFINITE);
  }
}

Log::Lock::~Lock() {
  if (--log_.depth_ == 0 && log_.held_mutex_) {
    win::ReleaseMutex(log_.held_mutex_);
    log_.held_mutex_ = nullptr;
  }
  log_.local_.Unlock();
}

bool Log::IsActive() const {
  Lock lock(*this);
  return enabled_ && suspend_count_ == 0;
}

void Log::SetEnabled(bool enabled) {
  Lock lock(*this);
  if (enabled == enabled_.load())
    return;
  if (enabled_)
    CloseFile();
  enabled_ = enabled;
}

bool Log::IsLevelEnabled(int level) const {
  const int own = GetLevel();
  return own >= level || own == 2;
}

bool Log::Write(const std::string& text, int level) {
  Lock lock(*this);
  if (!IsActive() || !IsLevelEnabled(level))
    return true;
  indent_ = level;
  return WriteLine(MaskSecrets(text));
}

bool Log::Write(win::UINT string_id, int level) {
  Lock lock(*this);
  if (!IsActive() || !IsLevelEnabled(level))
    return true;
  indent_ = level;
  return WriteLine(win::LoadStringText(mfc::AfxGetResourceHandle(), string_id).value_or(""));
}

bool Log::WriteHex(const void* data, std::size_t length, int level) {
  Lock lock(*this);
  if (!IsActive() || !IsLevelEnabled(level))
    return true;
  indent_ = level;
  return WriteHexDump(data, length);
}

bool Log::Delete() {
  Lock lock(*this);
  return IsActive() ? DeleteFile() : true;
}

bool Log::Close() {
  Lock lock(*this);
  return IsActive() ? CloseFile() : true;
}

void Log::Suspend() {
  Lock lock(*this);
  ++suspend_count_;
}

void Log::Resume() {
  Lock lock(*this);
  if (suspend_count_ > 0)
    --suspend_count_;
}
