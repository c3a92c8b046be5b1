// What the tests of filters, document types and path map records share: archive bytes, UTC
// times, and a machine with the engine's texts loaded.
#ifndef ENGINE_FILES_TESTS_FILTER_TEST_SUPPORT_H_
#define ENGINE_FILES_TESTS_FILTER_TEST_SUPPORT_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/kyvfile/tests/icon_machine.h"
#include "engine/storage/tests/file_test_support.h"
#include "platform/mfc/exception.h"
#include "platform/win/tests/test_machine.h"
#include "shared/time/system_time.h"

namespace filter_testing {

using Bytes = std::vector<unsigned char>;

// The archive helpers of the icon tests, without their machine.
struct ArchiveBytes : IconMachineTest {
  using IconMachineTest::Load;
  using IconMachineTest::Store;
};

inline Bytes Store(const std::function<void(mfc::CArchive&)>& serialize) {
  return ArchiveBytes::Store(serialize);
}
inline void Load(const Bytes& bytes, const std::function<void(mfc::CArchive&)>& serialize) {
  ArchiveBytes::Load(bytes, serialize);
}
// The archive's cause when `serialize` throws reading `bytes`; 0 otherwise.
inline int ReadCause(const Bytes& bytes, const std::function<void(mfc::CArchive&)>& serialize) {
  try {
    Load(bytes, serialize);
  } catch (const mfc::CArchiveException& e) {
    return e.m_cause;
  }
  return 0;
}

using ::PutLong;
using ::PutTag;
using ::PutText;
inline void PutQuad(Bytes& bytes, std::uint64_t value) {
  PutLong(bytes, static_cast<std::int32_t>(value & 0xFFFFFFFF));
  PutLong(bytes, static_cast<std::int32_t>(value >> 32));
}

inline Talvora::SystemTime UtcTime(int year, int month, int day, int hour) {
  win::SYSTEMTIME fields{};
  fields.wYear = static_cast<win::WORD>(year);
  fields.wMonth = static_cast<win::WORD>(month);
  fields.wDay = static_cast<win::WORD>(day);
  fields.wHour = static_cast<win::WORD>(hour);
  return Talvora::SystemTime(fields, Talvora::SystemTime::kUtc);
}

// A bare machine and the engine's resource library.
class FilterMachineTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(resources_.IsLoaded()); }

  win::testing::TestMachine machine_;
  EngineResources resources_;
};

}  // namespace filter_testing

#endif  // ENGINE_FILES_TESTS_FILTER_TEST_SUPPORT_H_
