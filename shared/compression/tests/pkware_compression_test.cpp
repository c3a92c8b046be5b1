#include "shared/compression/pkware_compression.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <random>
#include <string>

#include "platform/win/paths.h"
#include "platform/win/tests/test_machine.h"
#include "shared/compression/compressed_pipe.h"
#include "shared/compression/compression_library.h"
#include "shared/compression/tests/memory_callback.h"

namespace {

// The library beside the programs, where a program of the suite finds it.
class PKWareCompressionTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(win::SetCurrentDirectory("Z:" VRNL_BINARY_DIR "/bin"));
    ASSERT_TRUE(PKWareCompression::IsAvailable());
  }

  win::testing::TestMachine machine_;
};

Bytes SampleData(std::size_t size) {
  std::mt19937 random(3);
  Bytes bytes;
  while (bytes.size() < size) {
    if (random() % 4 == 0) {
      bytes.push_back(static_cast<std::uint8_t>(random()));
    } else {
      const std::string line = "value " + std::to_string(random() % 50) + " of the settings\r\n";
      bytes.insert(bytes.end(), line.begin(), line.end());
    }
  }
  bytes.resize(size);
  return bytes;
}

Bytes CompressWith(PKWareCompression& compression, const Bytes& data) {
  MemoryCallBack callback(data, 1000);
  EXPECT_TRUE(compression.Compress(callback));
  return callback.output;
}

TEST_F(PKWareCompressionTest, CompressesBinaryWithTheLargestDictionaryAndDecompresses) {
  const Bytes data = SampleData(100000);
  PKWareCompression compression;
  MemoryCallBack packer(data, 777);
  ASSERT_TRUE(compression.Compress(packer));
  EXPECT_EQ(packer.final_writes, 1);
  ASSERT_GE(packer.output.size(), 2u);
  EXPECT_EQ(packer.output[0], 0);  // binary
  EXPECT_EQ(packer.output[1], 6);  // 4096-byte dictionary
  EXPECT_LT(packer.output.size(), data.size() / 2);

  MemoryCallBack unpacker(packer.output, 333);
  ASSERT_TRUE(compression.Decompress(unpacker));
  EXPECT_EQ(unpacker.final_writes, 1);
  EXPECT_TRUE(unpacker.output == data);
}

TEST_F(PKWareCompressionTest, CorruptOrTruncatedStreamFails) {
  PKWareCompression compression;
  Bytes stream = CompressWith(compression, SampleData(5000));
  const Bytes truncated(stream.begin(), stream.end() - 1);
  stream[1] = 9;
  for (const Bytes& bad : {truncated, stream, Bytes{}}) {
    MemoryCallBack callback(bad);
    EXPECT_FALSE(compression.Decompress(callback));
    EXPECT_EQ(callback.final_writes, 0);
  }
}

TEST_F(PKWareCompressionTest, RefusedWriteStopsTheRun) {
  PKWareCompression compression;
  MemoryCallBack callback(SampleData(200000), 4096);
  callback.refuse_after = 1;
  EXPECT_FALSE(compression.Compress(callback));
  EXPECT_EQ(callback.writes, 2);
  EXPECT_EQ(callback.final_writes, 0);
  // The input is no longer asked for once the output is refused.
  EXPECT_LT(callback.read_position(), 200000u);
}

TEST_F(PKWareCompressionTest, PipeRoundTripsInBothModePairs) {
  const Bytes data = SampleData(60000);
  struct ModePair {
    unsigned int compress_mode;
    unsigned int decompress_mode;
  };
  // Push to compress and pull to decompress, as the compressed storage does, and the reverse.
  for (const ModePair modes : {ModePair{6, 9}, ModePair{1, 10}}) {
    SCOPED_TRACE(modes.compress_mode);
    PKWareCompression compression;
    Bytes stream;
    if (modes.compress_mode & CompressedPipe::kPushMode) {
      MemoryCallBack sink;
      CompressedPipe pipe;
      ASSERT_TRUE(pipe.Open(compression, sink, modes.compress_mode));
      for (std::size_t at = 0; at < data.size(); at += 1234) {
        ASSERT_TRUE(pipe.Write(data.data() + at, static_cast<unsigned int>(std::min<std::size_t>(
                                                     1234, data.size() - at))));
      }
      ASSERT_TRUE(pipe.Finish());
      stream = sink.output;
    } else {
      MemoryCallBack source(data, 999);
      CompressedPipe pipe;
      ASSERT_TRUE(pipe.Open(compression, source, modes.compress_mode));
      std::uint8_t buffer[700];
      while (const unsigned int count = pipe.Read(buffer, sizeof(buffer))) {
        stream.insert(stream.end(), buffer, buffer + count);
      }
    }

    Bytes result;
    if (modes.decompress_mode & CompressedPipe::kPushMode) {
      MemoryCallBack sink;
      CompressedPipe pipe;
      ASSERT_TRUE(pipe.Open(compression, sink, modes.decompress_mode));
      for (std::size_t at = 0; at < stream.size(); at += 100) {
        ASSERT_TRUE(pipe.Write(stream.data() + at, static_cast<unsigned int>(std::min<std::size_t>(
                                                       100, stream.size() - at))));
      }
      ASSERT_TRUE(pipe.Finish());
      result = sink.output;
    } else {
      MemoryCallBack source(stream, 64);
      CompressedPipe pipe;
      ASSERT_TRUE(pipe.Open(compression, source, modes.decompress_mode));
      std::uint8_t buffer[5000];
      while (const unsigned int count = pipe.Read(buffer, sizeof(buffer))) {
        result.insert(result.end(), buffer, buffer + count);
      }
    }
    EXPECT_TRUE(result == data);
  }
}

TEST_F(PKWareCompressionTest, PipeDecompressingACorruptStreamReadsZero) {
  PKWareCompression compression;
  Bytes stream = CompressWith(compression, SampleData(10000));
  stream.resize(stream.size() / 2);
  MemoryCallBack source(stream);
  CompressedPipe pipe;
  ASSERT_TRUE(pipe.Open(compression, source, 9));
  Bytes result;
  std::uint8_t buffer[1000];
  while (const unsigned int count = pipe.Read(buffer, sizeof(buffer))) {
    result.insert(result.end(), buffer, buffer + count);
  }
  EXPECT_LT(result.size(), 20000u);
  EXPECT_FALSE(pipe.Finish());
  EXPECT_TRUE(pipe.Close());
}

TEST_F(PKWareCompressionTest, PushDecompressionStopsAtTheStreamsEnd) {
  // Bytes after the end of a compressed stream are not taken, and the pipe does not wait for them.
  PKWareCompression compression;
  const Bytes data = SampleData(3000);
  Bytes stream = CompressWith(compression, data);
  stream.resize(stream.size() + 5000, 0x55);
  MemoryCallBack sink;
  CompressedPipe pipe;
  ASSERT_TRUE(
      pipe.Open(compression, sink, CompressedPipe::kPushMode | CompressedPipe::kDecompress));
  EXPECT_TRUE(pipe.Write(stream.data(), static_cast<unsigned int>(stream.size())));
  EXPECT_TRUE(pipe.Finish());
  EXPECT_TRUE(sink.output == data);
}

TEST_F(PKWareCompressionTest, PushModeImplodesQueuedInputToTheSameBytesAsDirectInput) {
  // Text-like input with repeats, as stored files are, and a tail of less compressible bytes.
  Bytes input;
  for (int line = 0; input.size() < 100000; ++line) {
    const std::string text = "line " + std::to_string(line % 977) + " of the stored file\r\n";
    input.insert(input.end(), text.begin(), text.end());
  }
  const Bytes tail = SampleData(10000);
  input.insert(input.end(), tail.begin(), tail.end());
  for (const std::size_t write_size :
       std::initializer_list<std::size_t>{13, 4096, 65536, input.size()}) {
    SCOPED_TRACE(write_size);
    Bytes outputs[2];
    int index = 0;
    for (const unsigned int mode :
         {CompressedPipe::kPushMode, CompressedPipe::kPushMode | CompressedPipe::kQueuedInput}) {
      PKWareCompression compression;
      MemoryCallBack callback;
      CompressedPipe pipe;
      ASSERT_TRUE(pipe.Open(compression, callback, mode));
      for (std::size_t at = 0; at < input.size(); at += write_size) {
        const auto size = static_cast<unsigned int>(std::min(write_size, input.size() - at));
        ASSERT_TRUE(pipe.Write(input.data() + at, size));
      }
      ASSERT_TRUE(pipe.Finish());
      outputs[index++] = callback.output;
    }
    EXPECT_FALSE(outputs[0].empty());
    EXPECT_TRUE(outputs[0] == outputs[1]);
  }
}

TEST(PKWareCompressionAbsentTest, MissingLibraryOrEntryPointFailsWithoutCallingBack) {
  win::testing::TestMachine machine;
  const CompressionLibrary missing("NoSuchCompression.dll");
  // A library of the system without the two entry points.
  const CompressionLibrary without_entry_points("Z:" VRNL_BINARY_DIR "/lib/libvrnlwin.dll");
  for (const CompressionLibrary* library : {&missing, &without_entry_points}) {
    EXPECT_FALSE(library->IsAvailable());
    PKWareCompression compression(*library);
    MemoryCallBack callback(Bytes(100, 1));
    EXPECT_FALSE(compression.Compress(callback));
    EXPECT_FALSE(compression.Decompress(callback));
    EXPECT_EQ(callback.reads, 0);
    EXPECT_EQ(callback.writes, 0);

    CompressedPipe pipe;
    ASSERT_TRUE(pipe.Open(compression, callback, CompressedPipe::kPushMode));
    EXPECT_FALSE(pipe.Write("data", 4));
    EXPECT_FALSE(pipe.Finish());
    EXPECT_EQ(callback.writes, 0);
  }
}

}  // namespace
