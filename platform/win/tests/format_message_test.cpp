#include "platform/win/format_message.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/win/error.h"
#include "platform/win/local_memory.h"

namespace win {
namespace {

std::string SystemText(DWORD id) {
  char* text = nullptr;
  DWORD length = FormatMessage(
      FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER,
      nullptr, id, LANG_USER_DEFAULT, reinterpret_cast<char*>(&text), 0, nullptr);
  if (!length)
    return std::string();
  std::string result(text, length);
  LocalFree(text);
  return result;
}

TEST(FormatMessageTest, SystemTextsAsWindowsWordsThem) {
  struct Case {
    DWORD id;
    const char* text;
  } cases[] = {
      {0, "The operation completed successfully.\r\n"},
      {2, "The system cannot find the file specified.\r\n"},
      {5, "Access is denied.\r\n"},
      {32, "The process cannot access the file because it is being used by another process.\r\n"},
      {53, "The network path was not found.\r\n"},
      {112, "There is not enough space on the disk.\r\n"},
      {183, "Cannot create a file when that file already exists.\r\n"},
      {1223, "The operation was canceled by the user.\r\n"},
      {10061, "No connection could be made because the target machine actively refused it.\r\n"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SystemText(c.id), c.text) << c.id;
  for (DWORD id : {1u, 3u, 6u, 13u, 29u, 30u, 80u, 86u, 87u, 170u, 234u, 259u, 995u, 1313u, 1323u,
                   5023u, 10054u, 10060u})
    EXPECT_FALSE(SystemText(id).empty()) << id;
  EXPECT_EQ(SystemText(0xDEAD), "");
  EXPECT_EQ(GetLastError(), ERROR_MR_MID_NOT_FOUND);
  // Inserts stay as written when ignored.
  EXPECT_EQ(SystemText(193), "%1 is not a valid Win32 application.\r\n");
}

TEST(FormatMessageTest, StringsWithInsertsAndBufferSizes) {
  const DWORD_PTR arguments[] = {reinterpret_cast<DWORD_PTR>("disk"),
                                 reinterpret_cast<DWORD_PTR>("A:")};
  char buffer[64];
  DWORD length = FormatMessage(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ARGUMENT_ARRAY,
                               "Insert %1 in drive %2!s!.%n100%% sure", 0, 0, buffer, sizeof buffer,
                               reinterpret_cast<va_list*>(const_cast<DWORD_PTR*>(arguments)));
  EXPECT_EQ(std::string(buffer, length), "Insert disk in drive A:.\r\n100% sure");
  EXPECT_EQ(FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 2, 0, buffer, 10, nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

}  // namespace
}  // namespace win
