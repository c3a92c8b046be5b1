#include "platform/machine/machine_address.h"

#include <arpa/inet.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>

#include "platform/machine/file_lock.h"
#include "platform/machine/machine_registry.h"
#include "platform/machine/machine_root.h"

namespace machine {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kRegSz = 1;
constexpr std::uint32_t kRegMultiSz = 7;
// Addresses handed out in order: 127.0.0.2 .. 127.0.0.254, then 127.0.1.1 and on.
constexpr int kLeaseRows = 16;
// A lease younger than this whose folder is missing is kept while the process that wrote it
// lives: that machine is still being built beside its folder.
constexpr auto kBuildingGrace = std::chrono::minutes(2);

fs::path LeaseFolder() {
  return fs::path("/tmp") / ("vrnl-net-" + std::to_string(::getuid()));
}

fs::path NormalRoot(const fs::path& root) {
  std::error_code ec;
  fs::path normal = fs::weakly_canonical(fs::absolute(root), ec);
  return ec ? fs::absolute(root).lexically_normal() : normal;
}

std::vector<std::string> CandidateAddresses() {
  std::vector<std::string> addresses;
  for (int row = 0; row < kLeaseRows; ++row) {
    for (int host = row == 0 ? 2 : 1; host <= 254; ++host)
      addresses.push_back("127.0." + std::to_string(row) + "." + std::to_string(host));
  }
  return addresses;
}

std::uint32_t HostOrder(const std::string& address) {
  in_addr parsed{};
  ::inet_pton(AF_INET, address.c_str(), &parsed);
  return ntohl(parsed.s_addr);
}

// The leases folder, locked for one change or one look.
class LeaseTable {
 public:
  LeaseTable() : folder_(LeaseFolder()), lock_(Prepare(folder_) / ".lock") {
    lock_.LockExclusive();
  }
  ~LeaseTable() { lock_.Unlock(); }

  std::vector<AddressLease> Live() const {
    std::vector<AddressLease> live;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder_, ec)) {
      std::string address = entry.path().filename().string();
      if (!IsMachineAddress(address))
        continue;
      Lease lease = Read(entry.path());
      if (IsLive(entry.path(), lease))
        live.push_back({address, lease.root});
    }
    std::sort(live.begin(), live.end(), [](const AddressLease& a, const AddressLease& b) {
      return HostOrder(a.address) < HostOrder(b.address);
    });
    return live;
  }

  // True when `address` is free or already held by `root`.
  bool Available(const std::string& address, const fs::path& root) const {
    fs::path file = folder_ / address;
    std::error_code ec;
    if (!fs::exists(file, ec))
      return true;
    Lease holder = Read(file);
    return holder.root == root || !IsLive(file, holder);
  }

  void Release(const fs::path& root) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder_, ec)) {
      if (IsMachineAddress(entry.path().filename().string()) && Read(entry.path()).root == root)
        fs::remove(entry.path(), ec);
    }
  }

  void Write(const std::string& address, const fs::path& root) {
    fs::path temporary = folder_ / (".lease" + std::to_string(::getpid()));
    {
      std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
      out << root.string() << '\n' << ::getpid();
      if (!out)
        throw MachineError("cannot write the address lease " + temporary.string());
    }
    std::error_code ec;
    fs::rename(temporary, folder_ / address, ec);
    if (ec)
      throw MachineError("cannot lease " + address + ": " + ec.message());
  }

 private:
  static fs::path Prepare(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (!fs::is_directory(folder, ec))
      throw MachineError("cannot make the address lease folder " + folder.string());
    ::chmod(folder.c_str(), 0700);
    return folder;
  }

  // A lease file: the machine's folder, then the id of the process that wrote it.
  struct Lease {
    fs::path root;
    pid_t writer = 0;
  };

  static Lease Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    Lease lease;
    std::string root;
    std::getline(in, root);
    lease.root = root;
    in >> lease.writer;
    return lease;
  }

  static bool IsLive(const fs::path& file, const Lease& lease) {
    if (IsMachineRoot(lease.root))
      return true;
    std::error_code ec;
    auto written = fs::last_write_time(file, ec);
    return !ec && lease.writer > 0 && ::kill(lease.writer, 0) == 0 &&
           fs::file_time_type::clock::now() - written < kBuildingGrace;
  }

  fs::path folder_;
  FileLock lock_;
};

std::string TextOf(const RegValue& value) {
  std::string text;
  for (std::size_t i = 0; i + 1 < value.data.size(); i += 2) {
    char16_t c = static_cast<char16_t>(value.data[i] | (value.data[i + 1] << 8));
    if (c == 0)
      break;
    text.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  }
  return text;
}

}  // namespace

AddressPlace AddressPlaceOf(OsVersion os) {
  if (IsNtFamily(os)) {
    return {{u"System", u"CurrentControlSet", u"Services", u"Tcpip", u"Parameters", u"Interfaces",
             u"{5C1A7E20-3B8D-4F06-9E2A-61D4B0C7A001}"},
            u"IPAddress",
            kRegMultiSz};
  }
  return {{u"System", u"CurrentControlSet", u"Services", u"Class", u"NetTrans", u"0000"},
          u"IPAddress",
          kRegSz};
}

RegValue AddressValueOf(const AddressPlace& place, const std::string& address) {
  RegValue value{place.value, place.type, {}};
  for (char c : address)
    value.data.insert(value.data.end(), {static_cast<std::uint8_t>(c), 0});
  value.data.insert(value.data.end(), {0, 0});
  if (place.type == kRegMultiSz)
    value.data.insert(value.data.end(), {0, 0});
  return value;
}

bool IsMachineAddress(const std::string& address) {
  in_addr parsed{};
  if (::inet_pton(AF_INET, address.c_str(), &parsed) != 1)
    return false;
  std::uint32_t host = ntohl(parsed.s_addr);
  return (host >> 24) == 127 && host != 0x7F000000u && host != 0x7FFFFFFFu;
}

std::string LeaseNextAddress(const fs::path& root) {
  const fs::path normal = NormalRoot(root);
  LeaseTable table;
  table.Release(normal);
  for (const auto& address : CandidateAddresses()) {
    if (table.Available(address, normal)) {
      table.Write(address, normal);
      return address;
    }
  }
  throw MachineError("no free machine address is left on this host");
}

void LeaseAddress(const fs::path& root, const std::string& address) {
  if (!IsMachineAddress(address))
    throw MachineError("\"" + address + "\" is not a loopback address (127.x.y.z)");
  const fs::path normal = NormalRoot(root);
  LeaseTable table;
  if (!table.Available(address, normal))
    throw MachineError(address + " is the address of another machine of this host");
  table.Release(normal);
  table.Write(address, normal);
}

void ReleaseAddress(const fs::path& root) {
  LeaseTable().Release(NormalRoot(root));
}

std::vector<AddressLease> LiveLeases() {
  return LeaseTable().Live();
}

std::optional<std::string> ReadMachineAddress(Registry& registry) {
  for (OsVersion os : {registry.os(), OsVersion::kWinXp, OsVersion::kWin98}) {
    AddressPlace place = AddressPlaceOf(os);
    RegValue value;
    if (registry.QueryValue(RootKey::kLocalMachine, place.key, place.value, &value) == 0) {
      std::string address = TextOf(value);
      if (IsMachineAddress(address))
        return address;
    }
  }
  return std::nullopt;
}

void SetMachineAddress(Registry& registry, const std::string& address) {
  LeaseAddress(registry.root(), address);
  AddressPlace place = AddressPlaceOf(registry.os());
  bool created = false;
  std::uint32_t error = registry.CreateKey(RootKey::kLocalMachine, place.key, u"", &created);
  if (error == 0)
    error = registry.SetValue(RootKey::kLocalMachine, place.key, AddressValueOf(place, address));
  if (error != 0)
    throw MachineError("cannot write the machine's address: error " + std::to_string(error));
}

}  // namespace machine
