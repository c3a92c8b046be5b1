// Log: the base of the engine's logs. A log has a level (0 to 3), an indent (the level of the
// entry being written), an enabled switch and a suspend count, and the path of its file. Every
// operation that touches the file holds the log's lock: a critical section for the threads of
// this process and the named mutex of the log's path for the other processes of the machine.
#ifndef SHARED_LOGS_LOG_H_
#define SHARED_LOGS_LOG_H_

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>

#include "platform/win/types.h"
#include "shared/memory/exclusive_access.h"
#include "shared/paths/file_path.h"

class Log {
 public:
  // The prefix of a log file's mutex name; the path follows with '\' replaced by '_'.
  static constexpr char kMutexPrefix[] = "{7777E3A2-9237-11d5-B096-00D0B79ED197}";

  Log();
  // Copies suspend count, level, indent and path; enabled is the other's IsActive. The lock and
  // the trace switch are not copied.
  Log(const Log& other);
  Log& operator=(const Log&) = delete;
  virtual ~Log();

  virtual void SetContext(const std::string& context);
  virtual std::string GetContext() const;
  // The path becomes the log file path made of `path` (DefaultFileNames::MakeLogFilePath).
  virtual void SetPath(const std::string& path);
  virtual std::string GetPath() const;
  virtual bool DeleteFile();
  virtual bool CloseFile();
  virtual bool WriteHexDump(const void* data, std::size_t length);
  virtual bool WriteLine(const std::string& text);

  // Enabled and not suspended.
  bool IsActive() const;
  // Read without the lock, as the level is.
  bool IsEnabled() const { return enabled_.load(); }
  // Closes an enabled log before disabling it.
  void SetEnabled(bool enabled);
  // The log's level is at least `level`, or is 2, which takes entries of every level.
  bool IsLevelEnabled(int level) const;
  int GetLevel() const { return level_.load(); }
  void SetLevel(int level) { level_.store(level); }
  int GetIndent() const { return indent_; }
  bool GetTrace() const { return trace_.load(); }
  void SetTrace(bool trace) { trace_.store(trace); }

  // When active and the level passes: indent := level and the line is written, its password
  // values masked (MaskSecrets). The write's result, or true when nothing was written.
  bool Write(const std::string& text, int level);
  // The same with the engine's string `string_id`.
  bool Write(win::UINT string_id, int level);
  // A hex dump of the bytes, under the rule of Write.
  bool WriteHex(const void* data, std::size_t length, int level);
  // DeleteFile / CloseFile when active; else true.
  bool Delete();
  bool Close();
  void Suspend();
  void Resume();

  // Holds the log's lock for a block.
  class Lock {
   public:
    explicit Lock(const Log& log);
    ~Lock();
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

   private:
    const Log& log_;
  };

 protected:
  void SetIndent(int indent) { indent_ = indent; }
  // The path as kept, for the classes that write the file.
  const FilePath& GetFilePath() const { return path_; }
  void SetFilePath(const FilePath& path);

 private:
  // The named mutex of the path the log had when it was first needed; kept for the log's life.
  // Null while the log has no path (no file can be written then) or when it cannot be made.
  win::HANDLE GetMutex() const;

  mutable VirtualExclusiveAccess<CriticalSection> local_;
  mutable win::HANDLE mutex_ = nullptr;
  // Under `local_`: how deeply this process holds the lock, and the named mutex the outermost
  // hold took (the threads of this process meet at `local_`, so only that hold waits for it).
  mutable int depth_ = 0;
  mutable win::HANDLE held_mutex_ = nullptr;
  int suspend_count_ = 0;
  // Changed by the options on any thread while others write.
  std::atomic<int> level_{3};
  int indent_ = 0;
  std::atomic<bool> enabled_{true};
  std::atomic<bool> trace_{true};
  FilePath path_;
};

#endif  // SHARED_LOGS_LOG_H_
