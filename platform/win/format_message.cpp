#include "platform/win/format_message.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/error.h"
#include "platform/win/local_memory.h"

namespace win {
namespace {

struct SystemMessage {
  DWORD id;
  const char* text;
};

// Each text is followed by CR LF when delivered, as in the system's message table.
constexpr SystemMessage kMessages[] = {
    {0, "The operation completed successfully."},
    {1, "Incorrect function."},
    {2, "The system cannot find the file specified."},
    {3, "The system cannot find the path specified."},
    {4, "The system cannot open the file."},
    {5, "Access is denied."},
    {6, "The handle is invalid."},
    {8, "Not enough storage is available to process this command."},
    {9, "The storage control block address is invalid."},
    {12, "The access code is invalid."},
    {13, "The data is invalid."},
    {14, "Not enough storage is available to complete this operation."},
    {15, "The system cannot find the drive specified."},
    {16, "The directory cannot be removed."},
    {17, "The system cannot move the file to a different disk drive."},
    {18, "There are no more files."},
    {19, "The media is write protected."},
    {21, "The device is not ready."},
    {23, "Data error (cyclic redundancy check)."},
    {29, "The system cannot write to the specified device."},
    {30, "The system cannot read from the specified device."},
    {31, "A device attached to the system is not functioning."},
    {32, "The process cannot access the file because it is being used by another process."},
    {33,
     "The process cannot access the file because another process has locked a portion of the "
     "file."},
    {38, "Reached the end of the file."},
    {39, "The disk is full."},
    {50, "The request is not supported."},
    {53, "The network path was not found."},
    {54, "The network is busy."},
    {59, "An unexpected network error occurred."},
    {64, "The specified network name is no longer available."},
    {65, "Network access is denied."},
    {67, "The network name cannot be found."},
    {80, "The file exists."},
    {82, "The directory or file cannot be created."},
    {85, "The local device name is already in use."},
    {86, "The specified network password is not correct."},
    {87, "The parameter is incorrect."},
    {109, "The pipe has been ended."},
    {110, "The system cannot open the device or file specified."},
    {111, "The file name is too long."},
    {112, "There is not enough space on the disk."},
    {120, "This function is not supported on this system."},
    {121, "The semaphore timeout period has expired."},
    {122, "The data area passed to a system call is too small."},
    {123, "The filename, directory name, or volume label syntax is incorrect."},
    {126, "The specified module could not be found."},
    {127, "The specified procedure could not be found."},
    {131, "An attempt was made to move the file pointer before the beginning of the file."},
    {145, "The directory is not empty."},
    {161, "The specified path is invalid."},
    {170, "The requested resource is in use."},
    {183, "Cannot create a file when that file already exists."},
    {193, "%1 is not a valid Win32 application."},
    {203, "The system could not find the environment option that was entered."},
    {206, "The filename or extension is too long."},
    {231, "All pipe instances are busy."},
    {232, "The pipe is being closed."},
    {234, "More data is available."},
    {259, "No more data is available."},
    {267, "The directory name is invalid."},
    {299, "Only part of a ReadProcessMemory or WriteProcessMemory request was completed."},
    {317,
     "The system cannot find message text for message number 0x%1 in the message file for %2."},
    {995,
     "The I/O operation has been aborted because of either a thread exit or an application "
     "request."},
    {996, "Overlapped I/O event is not in a signaled state."},
    {997, "Overlapped I/O operation is in progress."},
    {998, "Invalid access to memory location."},
    {1004, "Invalid flags."},
    {1008, "An attempt was made to reference a token that does not exist."},
    {1009, "The configuration registry database is corrupt."},
    {1010, "The configuration registry key is invalid."},
    {1011, "The configuration registry key could not be opened."},
    {1012, "The configuration registry key could not be read."},
    {1013, "The configuration registry key could not be written."},
    {1060, "The specified service does not exist as an installed service."},
    {1115, "A system shutdown is in progress."},
    {1223, "The operation was canceled by the user."},
    {1225, "The remote system refused the network connection."},
    {1226, "The network connection was gracefully closed."},
    {1300, "Not all privileges referenced are assigned to the caller."},
    {1313, "A specified privilege does not exist."},
    {1314, "A required privilege is not held by the client."},
    {1315, "The name provided is not a properly formed account name."},
    {1316, "The specified user already exists."},
    {1317, "The specified user does not exist."},
    {1323,
     "Unable to update the password. The value provided as the current password is incorrect."},
    {1326, "Logon failure: unknown user name or bad password."},
    {1332, "No mapping between account names and security IDs was done."},
    {1337, "The security ID structure is invalid."},
    {1355, "The specified domain either does not exist or could not be contacted."},
    {1460, "This operation returned because the timeout period expired."},
    {2250, "This network connection does not exist."},
    {5023, "The group or resource is not in the correct state to perform the requested operation."},
    {10004, "A blocking operation was interrupted by a call to WSACancelBlockingCall."},
    {10009, "The file handle supplied is not valid."},
    {10013, "An attempt was made to access a socket in a way forbidden by its access permissions."},
    {10014,
     "The system detected an invalid pointer address in attempting to use a pointer argument in a "
     "call."},
    {10022, "An invalid argument was supplied."},
    {10024, "Too many open sockets."},
    {10035, "A non-blocking socket operation could not be completed immediately."},
    {10036, "A blocking operation is currently executing."},
    {10037,
     "An operation was attempted on a non-blocking socket that already had an operation in "
     "progress."},
    {10038, "An operation was attempted on something that is not a socket."},
    {10039, "A required address was omitted from an operation on a socket."},
    {10040,
     "A message sent on a datagram socket was larger than the internal message buffer or some "
     "other network limit, or the buffer used to receive a datagram into was smaller than the "
     "datagram itself."},
    {10041,
     "A protocol was specified in the socket function call that does not support the semantics "
     "of the socket type requested."},
    {10042,
     "An unknown, invalid, or unsupported option or level was specified in a getsockopt or "
     "setsockopt call."},
    {10043,
     "The requested protocol has not been configured into the system, or no implementation for "
     "it exists."},
    {10044, "The support for the specified socket type does not exist in this address family."},
    {10045, "The attempted operation is not supported for the type of object referenced."},
    {10046,
     "The protocol family has not been configured into the system or no implementation for it "
     "exists."},
    {10047, "An address incompatible with the requested protocol was used."},
    {10048,
     "Only one usage of each socket address (protocol/network address/port) is normally "
     "permitted."},
    {10049, "The requested address is not valid in its context."},
    {10050, "A socket operation encountered a dead network."},
    {10051, "A socket operation was attempted to an unreachable network."},
    {10052,
     "The connection has been broken due to keep-alive activity detecting a failure while the "
     "operation was in progress."},
    {10053, "An established connection was aborted by the software in your host machine."},
    {10054, "An existing connection was forcibly closed by the remote host."},
    {10055,
     "An operation on a socket could not be performed because the system lacked sufficient "
     "buffer space or because a queue was full."},
    {10056, "A connect request was made on an already connected socket."},
    {10057,
     "A request to send or receive data was disallowed because the socket is not connected and "
     "(when sending on a datagram socket using a sendto call) no address was supplied."},
    {10058,
     "A request to send or receive data was disallowed because the socket had already been shut "
     "down in that direction with a previous shutdown call."},
    {10060,
     "A connection attempt failed because the connected party did not properly respond after a "
     "period of time, or established connection failed because connected host has failed to "
     "respond."},
    {10061, "No connection could be made because the target machine actively refused it."},
    {10064, "A socket operation failed because the destination host was down."},
    {10065, "A socket operation was attempted to an unreachable host."},
    {10091,
     "WSAStartup cannot function at this time because the underlying system it uses to provide "
     "network services is currently unavailable."},
    {10092, "The Windows Sockets version requested is not supported."},
    {10093, "Either the application has not called WSAStartup, or WSAStartup failed."},
    {11001, "No such host is known."},
    {11002,
     "This is usually a temporary error during hostname resolution and means that the local "
     "server did not receive a response from an authoritative server."},
    {11003, "A non-recoverable error occurred during a database lookup."},
    {11004, "The requested name is valid, but no data of the requested type was found."},
};

const char* SystemText(DWORD id) {
  for (const auto& message : kMessages) {
    if (message.id == id)
      return message.text;
  }
  return nullptr;
}

class Inserts {
 public:
  Inserts(DWORD flags, va_list* arguments) : flags_(flags), arguments_(arguments) {}

  // The text of insert `number` (1-based); inserts are taken in order from a va_list.
  std::string Get(unsigned number) {
    if (!arguments_)
      return std::string();
    if (flags_ & FORMAT_MESSAGE_ARGUMENT_ARRAY) {
      auto* array = reinterpret_cast<const DWORD_PTR*>(arguments_);
      const char* text = reinterpret_cast<const char*>(array[number - 1]);
      return text ? text : "";
    }
    while (taken_.size() < number) {
      const char* text = va_arg(*arguments_, const char*);
      taken_.emplace_back(text ? text : "");
    }
    return taken_[number - 1];
  }

 private:
  DWORD flags_;
  va_list* arguments_;
  std::vector<std::string> taken_;
};

std::string Expand(std::string_view format, DWORD flags, va_list* arguments) {
  std::string out;
  Inserts inserts(flags, arguments);
  bool ignore = flags & FORMAT_MESSAGE_IGNORE_INSERTS;
  for (std::size_t i = 0; i < format.size(); ++i) {
    char c = format[i];
    if (c != '%' || i + 1 >= format.size()) {
      out += c;
      continue;
    }
    char next = format[i + 1];
    if (ignore) {
      out += c;
      continue;
    }
    if (next >= '1' && next <= '9') {
      unsigned number = next - '0';
      ++i;
      if (i + 1 < format.size() && format[i + 1] >= '0' && format[i + 1] <= '9')
        number = number * 10 + (format[++i] - '0');
      // A printf form such as !s! may follow; texts are the only kind taken here.
      if (i + 1 < format.size() && format[i + 1] == '!') {
        std::size_t end = format.find('!', i + 2);
        if (end != std::string_view::npos)
          i = end;
      }
      out += inserts.Get(number);
    } else if (next == '0') {
      return out;
    } else if (next == 'n') {
      out += "\r\n";
      ++i;
    } else {
      out += next;
      ++i;
    }
  }
  return out;
}

}  // namespace

DWORD FormatMessage(DWORD flags,
                    const void* source,
                    DWORD message_id,
                    DWORD,
                    char* buffer,
                    DWORD size,
                    va_list* arguments) {
  std::string text;
  if (flags & FORMAT_MESSAGE_FROM_STRING) {
    if (!source) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    text = Expand(static_cast<const char*>(source), flags, arguments);
  } else if (flags & FORMAT_MESSAGE_FROM_SYSTEM) {
    const char* system_text = SystemText(message_id);
    if (!system_text) {
      SetLastError(ERROR_MR_MID_NOT_FOUND);
      return 0;
    }
    text = Expand(system_text, flags, arguments) + "\r\n";
  } else {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
    DWORD bytes = std::max<DWORD>(size, static_cast<DWORD>(text.size() + 1));
    auto* block = static_cast<char*>(LocalAlloc(LMEM_FIXED, bytes));
    if (!block)
      return 0;
    std::memcpy(block, text.c_str(), text.size() + 1);
    *reinterpret_cast<char**>(buffer) = block;
    return static_cast<DWORD>(text.size());
  }
  if (!buffer || text.size() + 1 > size) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<DWORD>(text.size());
}

}  // namespace win
