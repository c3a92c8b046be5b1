// A connection between two engine processes of one machine, without sockets: one 16384-byte
// named section per direction holds one block at a time (a length word, then the block), paced
// by four named auto-reset events; a named manual-reset event tells each side of the other's
// close. The names are fixed, so a machine carries one local connection at a time. The side that
// opens first waits (on a thread of its own) for the other to arrive.
#ifndef ENGINE_NETWORK_LOCAL_CONNECTION_H_
#define ENGINE_NETWORK_LOCAL_CONNECTION_H_

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/network/connection.h"

class MemoryFile;

// The seven names both sides use.
struct LocalConnectionNames {
  static constexpr char kEventA0[] = "4FF1F0A0-8AE7-11d2-8CCE-0000C0F67AEF";
  static constexpr char kEventA1[] = "4FF1F0A1-8AE7-11d2-8CCE-0000C0F67AEF";
  static constexpr char kEventB0[] = "B555D5A0-94F7-11d2-8CCE-0000C0F67AEF";
  static constexpr char kEventB1[] = "B555D5A1-94F7-11d2-8CCE-0000C0F67AEF";
  static constexpr char kSectionA2[] = "4FF1F0A2-8AE7-11d2-8CCE-0000C0F67AEF";
  static constexpr char kSectionA3[] = "4FF1F0A3-8AE7-11d2-8CCE-0000C0F67AEF";
  static constexpr char kCloseEvent[] = "51A71620-A57F-11d2-8CCE-0000C0F67AEF";
};

class LocalConnection : public Connection {
 public:
  static constexpr std::int32_t kSectionSize = 16384;
  // How long the side that opens second waits for the first to take the connection.
  static constexpr int kRendezvousTimeoutMs = 10000;
  // The length word with which the first side tells the second that it took the events.
  static constexpr std::int32_t kOpenedMark = -1;
  // How long a close waits for the peer to take the last block written.
  static constexpr int kCloseFlushMs = 1000;

  LocalConnection();
  // Closes the connection, ends a pending open and waits for the three threads.
  ~LocalConnection() override;

  // True when the open started (first side: the outcome comes through `completion`) or made the
  // connection (second side: connected on return, `completion` set).
  bool Open(win::HANDLE completion);
  // Ends a first side's wait for the peer; its completion event is not set.
  void CancelOpen();
  // Every protocol hears "connection closed", then both sides close.
  bool Close(ICallBack* callback = nullptr) override;
  // False for a block larger than the section holds.
  bool WriteData(const std::uint8_t* data, std::int32_t length) override;
  std::int32_t GetMaximumBlockSize() const override { return kSectionSize - 4; }

 protected:
  virtual const char* IncomingDataName() const = 0;
  virtual const char* OutgoingDataName() const = 0;
  virtual const char* WritePermissionName() const = 0;
  virtual const char* ReadDoneName() const = 0;
  virtual const char* ReadSectionName() const = 0;
  virtual const char* WriteSectionName() const = 0;

 private:
  enum Event { kIncomingData, kOutgoingData, kWritePermission, kReadDone, kEventCount };

  void StartReceiving();
  void StopReceiving();
  void DoClose(ICallBack* callback);
  bool WaitForIncomingData();
  bool WaitForWritePermission();
  // The block in the read section; empty when its length word is not one a block can have.
  std::unique_ptr<std::uint8_t[]> ReadData(std::int32_t* length);
  bool InitializeReadWriteBuffers();
  // True, with `first` telling whether this side made the events.
  bool CreateEvents(bool* first);
  void CloseEvents();
  bool SetupCloseNotification();
  void WaitForOpen();
  // Second side: waits until the first side has marked its section as opened.
  bool WaitForOpenedMark();
  void WaitForReceive();
  void WaitForClose(win::HANDLE notification);

  win::HANDLE completion_ = nullptr;
  win::HANDLE events_[kEventCount] = {};
  win::HANDLE close_notification_ = nullptr;
  std::unique_ptr<MemoryFile> read_section_;
  std::unique_ptr<MemoryFile> write_section_;
  std::uint8_t* read_view_ = nullptr;
  std::uint8_t* write_view_ = nullptr;
  std::atomic<bool> stop_receiving_{false};
  std::atomic<bool> closed_locally_{false};
  std::atomic<bool> opening_{false};
  std::thread close_thread_;
  std::thread open_thread_;
  std::thread receive_thread_;
  std::recursive_mutex close_lock_;
  // Guards the views against a close on another thread.
  std::mutex section_lock_;
  // Held while a received block is read and routed; taken before the close lock.
  std::mutex routing_lock_;
};

// The asking side.
class LocalClientConnection : public LocalConnection {
 protected:
  const char* IncomingDataName() const override { return LocalConnectionNames::kEventA1; }
  const char* OutgoingDataName() const override { return LocalConnectionNames::kEventA0; }
  const char* WritePermissionName() const override { return LocalConnectionNames::kEventB1; }
  const char* ReadDoneName() const override { return LocalConnectionNames::kEventB0; }
  const char* ReadSectionName() const override { return LocalConnectionNames::kSectionA3; }
  const char* WriteSectionName() const override { return LocalConnectionNames::kSectionA2; }
};

// The serving side.
class LocalServerConnection : public LocalConnection {
 protected:
  const char* IncomingDataName() const override { return LocalConnectionNames::kEventA0; }
  const char* OutgoingDataName() const override { return LocalConnectionNames::kEventA1; }
  const char* WritePermissionName() const override { return LocalConnectionNames::kEventB0; }
  const char* ReadDoneName() const override { return LocalConnectionNames::kEventB1; }
  const char* ReadSectionName() const override { return LocalConnectionNames::kSectionA2; }
  const char* WriteSectionName() const override { return LocalConnectionNames::kSectionA3; }
};

#endif  // ENGINE_NETWORK_LOCAL_CONNECTION_H_
