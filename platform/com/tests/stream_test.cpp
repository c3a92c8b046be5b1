#include "platform/com/stream.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/com/com_ptr.h"

namespace win {
namespace {

class MemoryStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, stream_.ReleaseAndGetAddressOf()), S_OK);
  }

  ULONGLONG SeekTo(LONGLONG offset, DWORD origin) {
    LARGE_INTEGER move{};
    move.QuadPart = offset;
    ULARGE_INTEGER position{};
    EXPECT_EQ(stream_->Seek(move, origin, &position), S_OK);
    return position.QuadPart;
  }
  std::string ReadAll() {
    SeekTo(0, STREAM_SEEK_SET);
    std::string text(64, '\0');
    ULONG read = 0;
    EXPECT_EQ(stream_->Read(text.data(), static_cast<ULONG>(text.size()), &read), S_OK);
    text.resize(read);
    return text;
  }

  ComPtr<IStream> stream_;
};

TEST_F(MemoryStreamTest, WritesGrowTheStreamAndReadsStopAtItsEnd) {
  ULONG written = 0;
  ASSERT_EQ(stream_->Write("abcdef", 6, &written), S_OK);
  EXPECT_EQ(written, 6u);
  EXPECT_EQ(SeekTo(0, STREAM_SEEK_END), 6u);
  // Overwriting in the middle keeps the length; a read at the end gives nothing, with S_OK.
  SeekTo(-4, STREAM_SEEK_CUR);
  stream_->Write("XY", 2, nullptr);
  EXPECT_EQ(ReadAll(), "abXYef");
  char byte = 0;
  ULONG read = 7;
  EXPECT_EQ(stream_->Read(&byte, 1, &read), S_OK);
  EXPECT_EQ(read, 0u);
  // A write past the end fills the gap with zeros.
  SeekTo(8, STREAM_SEEK_SET);
  stream_->Write("z", 1, nullptr);
  EXPECT_EQ(ReadAll(), std::string("abXYef\0\0z", 9));
  ULARGE_INTEGER size{};
  size.QuadPart = 3;
  EXPECT_EQ(stream_->SetSize(size), S_OK);
  EXPECT_EQ(ReadAll(), "abX");
}

TEST_F(MemoryStreamTest, RefusesPlacesBeforeTheStartAndBadArguments) {
  stream_->Write("abc", 3, nullptr);
  LARGE_INTEGER move{};
  move.QuadPart = -4;
  EXPECT_EQ(stream_->Seek(move, STREAM_SEEK_CUR, nullptr), STG_E_INVALIDFUNCTION);
  EXPECT_EQ(stream_->Seek(move, 7, nullptr), STG_E_INVALIDFUNCTION);
  EXPECT_EQ(SeekTo(0, STREAM_SEEK_CUR), 3u);  // unchanged by the refusals
  EXPECT_EQ(stream_->Read(nullptr, 1, nullptr), STG_E_INVALIDPOINTER);
  EXPECT_EQ(stream_->Write(nullptr, 1, nullptr), STG_E_INVALIDPOINTER);
  // Only a new memory block is made here.
  IStream* other = nullptr;
  int block = 0;
  EXPECT_EQ(CreateStreamOnHGlobal(&block, TRUE, &other), E_INVALIDARG);
  EXPECT_EQ(other, nullptr);
  EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, nullptr), E_INVALIDARG);
}

TEST_F(MemoryStreamTest, CopyToWritesFromTheSeekPointer) {
  stream_->Write("abcdef", 6, nullptr);
  SeekTo(2, STREAM_SEEK_SET);
  ComPtr<IStream> target;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, target.ReleaseAndGetAddressOf()), S_OK);
  ULARGE_INTEGER count{};
  count.QuadPart = 100;
  ULARGE_INTEGER read{};
  ULARGE_INTEGER written{};
  ASSERT_EQ(stream_->CopyTo(target.Get(), count, &read, &written), S_OK);
  EXPECT_EQ(read.QuadPart, 4u);
  EXPECT_EQ(written.QuadPart, 4u);
  stream_ = target;
  EXPECT_EQ(ReadAll(), "cdef");
}

}  // namespace
}  // namespace win
