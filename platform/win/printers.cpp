/*
 * Keeps printers as registry keys: adding one checks the caller's record, writes it below the
 * machine's printers key and returns a handle whose object carries just the name. Connecting to
 * another machine's printer reads that machine's system hive, looks for a shared printer there and
 * notes the connection below the user's own key. Both paths test the driver against the installed
 * ones before they write, use the same chained key writer, and report failure through
 * SetLastError. No record is cached in memory, so the registry is the state the calls share.
 */
#include "platform/win/printers.h"

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/machine/codepage.h"
#include "platform/machine/machine_root.h"
#include "platform/machine/peer_machines.h"
#include "platform/machine/reg_key.h"
#include "platform/win/error.h"
#include "platform/win/file_name.h"
#include "platform/win/handle_table.h"
#include "platform/win/registry.h"
#include "platform/win/registry_values.h"
#include "platform/win/spooler.h"
#include "platform/win/wnet.h"

namespace win {
namespace {

constexpr char kConnectionsKey[] = "Printers\\Connections";
constexpr char kDefaultPrintProcessor[] = "WinPrint";
constexpr char kDefaultDatatype[] = "RAW";

// Its type is what lets ClosePrinter tell a printer handle from a handle to another kind of kernel
// object.
class PrinterObject : public KernelObject {
 public:
  explicit PrinterObject(std::string name) : name_(std::move(name)) {}
  const std::string& name() const { return name_; }

 private:
  std::string name_;
};

// Only a null pointer takes the fallback: an empty datatype from the caller is stored as empty,
// not as "RAW".
std::string TextOr(const char* text, const char* otherwise = "") {
  return text ? text : otherwise;
}

bool IsDriverInstalled(const std::string& name) {
  DWORD needed = 0;
  DWORD count = 0;
  // The first call has no buffer and serves only to learn the size, so its result is ignored; a
  // size of zero means there is no driver to compare with.
  EnumPrinterDrivers(nullptr, nullptr, 3, nullptr, 0, &needed, &count);
  std::vector<BYTE> records(needed);
  if (needed == 0 ||
      !EnumPrinterDrivers(nullptr, nullptr, 3, records.data(), needed, &needed, &count))
    return false;
  const auto* drivers = reinterpret_cast<const DRIVER_INFO_3*>(records.data());
  for (DWORD i = 0; i < count; ++i) {
    if (NamesEqual(drivers[i].pName, name))
      return true;
  }
  return false;
}

bool KeyExists(HKEY root, const std::string& path) {
  HKEY key = nullptr;
  // A key that cannot be opened for any reason counts as absent, not only one that is missing.
  if (RegOpenKeyEx(root, path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return false;
  RegCloseKey(key);
  return true;
}

// Writes the values of a key, creating it; false when any cannot be written.
class KeyWriter {
 public:
  KeyWriter(HKEY root, const std::string& path) {
    // RegCreateKeyEx also opens a key that is already there, so writing to it replaces values.
    // AddPrinter therefore rules out an existing printer beforehand, while AddPrinterConnection
    // relies on this to accept a repeated connection.
    ok_ = RegCreateKeyEx(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_,
                         nullptr) == ERROR_SUCCESS;
  }
  ~KeyWriter() {
    if (key_)
      RegCloseKey(key_);
  }
  // A copy would own the same key handle and close it a second time.
  KeyWriter(const KeyWriter&) = delete;
  KeyWriter& operator=(const KeyWriter&) = delete;

  KeyWriter& Text(const char* name, const std::string& text) {
    // Once one step has failed, `ok_` short-circuits the later writes, so a chain needs a single
    // check at its end. The size counts the terminating NUL that REG_SZ data carries: "RAW" is
    // written as 4 bytes.
    ok_ = ok_ && RegSetValueEx(key_, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                               static_cast<DWORD>(text.size() + 1)) == ERROR_SUCCESS;
    return *this;
  }
  KeyWriter& Number(const char* name, DWORD number) {
    ok_ = ok_ && RegSetValueEx(key_, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                               sizeof number) == ERROR_SUCCESS;
    return *this;
  }
  bool ok() const { return ok_; }

 private:
  HKEY key_ = nullptr;
  bool ok_ = false;
};

// The error that refuses the record, or ERROR_SUCCESS.
DWORD CheckPrinter(const PRINTER_INFO_2& info) {
  const std::string name = TextOr(info.pPrinterName);
  // A backslash would split the name into nested registry keys, and the comma is the separator in
  // the names of connection keys. This test must come before the name is put into a key path
  // below.
  if (name.empty() || name.find_first_of("\\,") != std::string::npos)
    return ERROR_INVALID_PRINTER_NAME;
  if (KeyExists(HKEY_LOCAL_MACHINE, std::string(kPrintersKey) + "\\" + name))
    return ERROR_PRINTER_ALREADY_EXISTS;
  if (!info.pDriverName || !IsDriverInstalled(info.pDriverName))
    return ERROR_UNKNOWN_PRINTER_DRIVER;
  if (!info.pPortName || !*info.pPortName)
    return ERROR_UNKNOWN_PORT;
  // The share name matters only with the shared attribute set; without it, a null share name
  // passes.
  if ((info.Attributes & PRINTER_ATTRIBUTE_SHARED) && (!info.pShareName || !*info.pShareName))
    return ERROR_INVALID_SHARENAME;
  return ERROR_SUCCESS;
}

// "\\server\printer" split in its two parts; nothing for any other form.
std::optional<std::pair<std::string, std::string>> SplitPrinterPath(const std::string& path) {
  // The shortest path that can pass is "\\a\b", 5 characters.
  if (path.size() < 5 || path.compare(0, 2, "\\\\") != 0)
    return std::nullopt;
  const std::size_t slash = path.find('\\', 2);
  // Refuses an empty server, an empty printer and a third part. For "\\srv\laser" the separator is
  // at 5, which gives "srv" (3 characters from position 2) and "laser".
  if (slash == std::string::npos || slash == 2 || slash + 1 == path.size() ||
      path.find('\\', slash + 1) != std::string::npos)
    return std::nullopt;
  return std::pair{path.substr(2, slash - 2), path.substr(slash + 1)};
}

std::string TextValue(const machine::RegKey& key, const char16_t* name) {
  const machine::RegValue* value = key.FindValue(name);
  // A missing value and one that cannot be turned into ANSI text both read as empty.
  return value ? machine::AnsiTextOf(*value).value_or(std::string()) : std::string();
}

DWORD DwordValue(const machine::RegKey& key, const char16_t* name) {
  const machine::RegValue* value = key.FindValue(name);
  if (!value || value->data.size() < 4)
    return 0;
  // Registry numbers are stored low byte first, so the bytes 08 00 00 00 read as 8.
  return static_cast<DWORD>(value->data[0] | (value->data[1] << 8) | (value->data[2] << 16) |
                            (value->data[3] << 24));
}

// The driver of the printer that the peer machine shares as `printer` (its share name or its
// own name); nothing when it shares none of that name.
std::optional<std::string> SharedPrinterDriver(const machine::RegKey& hive,
                                               const std::string& printer) {
  // The path starts at the root of the peer's system hive and names the same key as kPrintersKey
  // does for this machine.
  const machine::RegKey* printers =
      hive.Find({u"System", u"CurrentControlSet", u"Control", u"Print", u"Printers"});
  if (!printers)
    return std::nullopt;
  for (std::size_t i = 0; i < printers->subkey_count(); ++i) {
    const machine::RegKey& key = printers->subkey(i);
    // A printer without an Attributes value reads as 0 here and so counts as not shared.
    if ((DwordValue(key, u"Attributes") & PRINTER_ATTRIBUTE_SHARED) == 0)
      continue;
    const std::string name = machine::WideToAnsi(key.name()).value_or(std::string());
    // The first match in subkey order wins. A printer without a driver value yields an empty text
    // rather than nothing, so the caller goes on to its driver check instead of reporting an
    // unknown printer.
    if (NamesEqual(TextValue(key, u"Share Name"), printer) || NamesEqual(name, printer))
      return TextValue(key, u"Printer Driver");
  }
  return std::nullopt;
}

}  // namespace

HANDLE AddPrinter(const char* server, DWORD level, BYTE* info) {
  if (server && *server) {
    SetLastError(ERROR_INVALID_NAME);
    return nullptr;
  }
  if (level != 2) {
    SetLastError(ERROR_INVALID_LEVEL);
    return nullptr;
  }
  if (!info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const auto& printer = *reinterpret_cast<const PRINTER_INFO_2*>(info);
  // ERROR_SUCCESS is 0, so only a refusal enters this branch. Past it, the printer name, driver
  // name and port are known to be non-null, and so is the share name of a shared printer; the code
  // below uses them without further tests.
  if (DWORD error = CheckPrinter(printer)) {
    SetLastError(error);
    return nullptr;
  }
  const std::string name = printer.pPrinterName;
  const bool shared = (printer.Attributes & PRINTER_ATTRIBUTE_SHARED) != 0;
  KeyWriter record(HKEY_LOCAL_MACHINE, std::string(kPrintersKey) + "\\" + name);
  // The share name is taken from the caller only when the printer is shared, because CheckPrinter
  // lets it be null otherwise.
  record.Text("Name", name)
      .Text("Share Name", shared ? printer.pShareName : "")
      .Text("Port", printer.pPortName)
      .Text("Printer Driver", printer.pDriverName)
      .Text("Description", TextOr(printer.pComment))
      .Text("Location", TextOr(printer.pLocation))
      .Text("Separator File", TextOr(printer.pSepFile))
      .Text("Print Processor", TextOr(printer.pPrintProcessor, kDefaultPrintProcessor))
      .Text("Datatype", TextOr(printer.pDatatype, kDefaultDatatype))
      .Text("Parameters", TextOr(printer.pParameters))
      .Number("Attributes", printer.Attributes)
      .Number("Priority", printer.Priority)
      .Number("Default Priority", printer.DefaultPriority)
      .Number("StartTime", printer.StartTime)
      .Number("UntilTime", printer.UntilTime)
      .Number("Status", 0);
  if (!record.ok()) {
    SetLastError(ERROR_CANTWRITE);
    return nullptr;
  }
  return InsertHandle(std::make_shared<PrinterObject>(name));
}

BOOL ClosePrinter(HANDLE printer) {
  // A handle to any other kind of object fails this typed lookup and is left open.
  if (!LookupHandleAs<PrinterObject>(printer))
    return FALSE;
  return CloseHandle(printer);
}

BOOL AddPrinterConnection(const char* name) {
  // A null name becomes an empty text, which SplitPrinterPath refuses like any other malformed
  // path.
  auto parts = SplitPrinterPath(TextOr(name));
  if (!parts) {
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return FALSE;
  }
  if (!IsNetworkReachable()) {
    SetLastError(ERROR_NETWORK_UNREACHABLE);
    return FALSE;
  }
  const auto& [server, printer] = *parts;
  // Each step passes an empty result on to the next, so an unknown machine, an unreadable hive and
  // a printer that is not shared all end in the same error.
  auto peer = machine::FindPeerRoot(server, machine::CurrentRoot());
  std::unique_ptr<machine::RegKey> hive = peer ? machine::ReadSystemHive(*peer) : nullptr;
  std::optional<std::string> driver = hive ? SharedPrinterDriver(*hive, printer) : std::nullopt;
  if (!driver) {
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return FALSE;
  }
  if (!IsDriverInstalled(*driver)) {
    SetLastError(ERROR_UNKNOWN_PRINTER_DRIVER);
    return FALSE;
  }
  // The path "\\srv\laser" gets the key "Printers\Connections\,,srv,laser": commas stand for the
  // backslashes, which would otherwise open deeper subkeys.
  KeyWriter connection(HKEY_CURRENT_USER,
                       std::string(kConnectionsKey) + "\\,," + server + "," + printer);
  connection.Text("Server", "\\\\" + server).Text("Provider", "win32spl.dll");
  if (!connection.ok()) {
    SetLastError(ERROR_CANTWRITE);
    return FALSE;
  }
  return TRUE;
}

}  // namespace win
