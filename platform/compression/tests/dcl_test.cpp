#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/compression/dcl.h"
#include "platform/compression/tests/reference_explode.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Feeds input in chunks of at most `chunk` bytes and collects the output.
struct Streams {
  Bytes input;
  std::size_t read_at = 0;
  std::size_t chunk = ~std::size_t{0};
  Bytes output;
  int writes = 0;

  static unsigned int Read(char* buffer, unsigned int* size, void* param) {
    auto* self = static_cast<Streams*>(param);
    const std::size_t count = std::min(
        {static_cast<std::size_t>(*size), self->chunk, self->input.size() - self->read_at});
    std::copy_n(self->input.begin() + static_cast<std::ptrdiff_t>(self->read_at), count, buffer);
    self->read_at += count;
    return static_cast<unsigned int>(count);
  }

  static void Write(char* buffer, unsigned int* size, void* param) {
    auto* self = static_cast<Streams*>(param);
    self->output.insert(self->output.end(), buffer, buffer + *size);
    ++self->writes;
  }
};

unsigned int Implode(const Bytes& data,
                     unsigned int type,
                     unsigned int dictionary_size,
                     Bytes* stream,
                     std::size_t chunk = ~std::size_t{0}) {
  Streams streams;
  streams.input = data;
  streams.chunk = chunk;
  std::vector<char> work(kDclImplodeWorkSize);
  const unsigned int result =
      implode(&Streams::Read, &Streams::Write, work.data(), &streams, &type, &dictionary_size);
  *stream = std::move(streams.output);
  return result;
}

unsigned int Explode(const Bytes& stream, Bytes* data, std::size_t chunk = ~std::size_t{0}) {
  Streams streams;
  streams.input = stream;
  streams.chunk = chunk;
  std::vector<char> work(kDclExplodeWorkSize);
  const unsigned int result = explode(&Streams::Read, &Streams::Write, work.data(), &streams);
  *data = std::move(streams.output);
  return result;
}

Bytes RandomBytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  Bytes bytes(size);
  for (auto& byte : bytes) {
    byte = static_cast<std::uint8_t>(random());
  }
  return bytes;
}

Bytes TextLines(std::size_t size, unsigned seed) {
  static const char* const kWords[] = {"Settings", "copied",  "from",   "C:\\Documents",
                                       "user",     "profile", "files:", "registry",
                                       "=",        "0x0001",  "done.",  "moved"};
  std::mt19937 random(seed);
  Bytes bytes;
  while (bytes.size() < size) {
    std::string line = "Line " + std::to_string(random() % 1000) + ":";
    for (int word = 0; word < 8; ++word) {
      line += ' ';
      line += kWords[random() % std::size(kWords)];
    }
    line += "\r\n";
    bytes.insert(bytes.end(), line.begin(), line.end());
  }
  bytes.resize(size);
  return bytes;
}

// The benchmark's file: random bytes, then repeated text lines.
Bytes MixedFile(std::size_t random_size, std::size_t text_size) {
  Bytes bytes = RandomBytes(random_size, 7);
  const Bytes text = TextLines(text_size, 8);
  bytes.insert(bytes.end(), text.begin(), text.end());
  return bytes;
}

TEST(ExplodeTest, PublishedExampleStream) {
  const Bytes stream = {0x00, 0x04, 0x82, 0x24, 0x25, 0x8f, 0x80, 0x7f};
  Bytes data;
  ASSERT_EQ(Explode(stream, &data), kDclOk);
  EXPECT_EQ(std::string(data.begin(), data.end()), "AIAIAIAIAIAIA");

  const auto reference = dcl_reference::Explode(stream);
  ASSERT_TRUE(reference.has_value());
  EXPECT_EQ(std::string(reference->begin(), reference->end()), "AIAIAIAIAIAIA");
}

TEST(ImplodeTest, WritesTheExampleStreamsBytes) {
  const std::string text = "AIAIAIAIAIAIA";
  Bytes stream;
  ASSERT_EQ(Implode(Bytes(text.begin(), text.end()), kDclBinary, 1024, &stream), kDclOk);
  EXPECT_EQ(stream, (Bytes{0x00, 0x04, 0x82, 0x24, 0x25, 0x8f, 0x80, 0x7f}));
}

TEST(ImplodeTest, AsciiLiteralUsesTheShortestCodeForSpace) {
  // Header 01 06, then "0" + space's code "1111", then the end code "1" "0000000" "11111111".
  Bytes stream;
  ASSERT_EQ(Implode(Bytes{' '}, kDclAscii, 4096, &stream), kDclOk);
  EXPECT_EQ(stream, (Bytes{0x01, 0x06, 0x3e, 0xe0, 0x1f}));
}

TEST(ImplodeTest, RepeatedPairBecomesATwoByteCopy) {
  // "abxyab": four literals, then "ab" as a copy of length 2 at distance 4 ("1" + length code
  // "111" + distance code "11" + two low bits: 8 bits, fewer than two literals), then the end code.
  struct Case {
    unsigned int type;
    unsigned int dictionary_size;
    std::size_t stream_size;
  };
  const Case cases[] = {
      {kDclBinary, 1024, 10},  // 36 + 8 + 16 bits
      {kDclBinary, 4096, 10},
      {kDclAscii, 4096, 9},  // 31 + 8 + 16 bits
  };
  const std::string text = "abxyab";
  const Bytes data(text.begin(), text.end());
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << ", dictionary " << c.dictionary_size);
    Bytes stream;
    ASSERT_EQ(Implode(data, c.type, c.dictionary_size, &stream), kDclOk);
    EXPECT_EQ(stream.size(), c.stream_size);
    EXPECT_EQ(dcl_reference::Explode(stream), data);
  }
}

TEST(ImplodeTest, RefusesUnknownModeAndDictionarySize) {
  Bytes stream;
  EXPECT_EQ(Implode(Bytes{1, 2}, 2, 4096, &stream), kDclInvalidMode);
  EXPECT_EQ(Implode(Bytes{1, 2}, kDclBinary, 3000, &stream), kDclInvalidDictionarySize);
  EXPECT_EQ(Implode(Bytes{1, 2}, kDclBinary, 8192, &stream), kDclInvalidDictionarySize);
  EXPECT_TRUE(stream.empty());
}

struct RoundTripCase {
  const char* name;
  Bytes data;
};

std::vector<RoundTripCase> RoundTripInputs() {
  Bytes repetitive(200000, 'x');
  for (std::size_t i = 0; i < repetitive.size(); i += 1000) {
    repetitive[i] = static_cast<std::uint8_t>('a' + i % 7);
  }
  Bytes all_bytes(256 * 40);
  for (std::size_t i = 0; i < all_bytes.size(); ++i) {
    all_bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
  }
  return {{"empty", {}},
          {"one_byte", {0x9c}},
          {"random", RandomBytes(100000, 1)},
          {"repetitive", repetitive},
          {"text", TextLines(150000, 2)},
          {"every_byte_value", all_bytes},
          {"mixed", MixedFile(30000, 70000)}};
}

class RoundTripTest : public testing::TestWithParam<std::tuple<unsigned int, unsigned int>> {};

TEST_P(RoundTripTest, ExplodesToTheInputAndFollowsTheFormat) {
  const auto [type, dictionary_size] = GetParam();
  for (const auto& input : RoundTripInputs()) {
    SCOPED_TRACE(input.name);
    Bytes stream;
    ASSERT_EQ(Implode(input.data, type, dictionary_size, &stream), kDclOk);
    ASSERT_GE(stream.size(), 2u);
    EXPECT_EQ(stream[0], type);
    EXPECT_EQ(64u << stream[1], dictionary_size);

    Bytes data;
    ASSERT_EQ(Explode(stream, &data), kDclOk);
    EXPECT_TRUE(data == input.data);

    const auto reference = dcl_reference::Explode(stream);
    ASSERT_TRUE(reference.has_value());
    EXPECT_TRUE(*reference == input.data);
  }
}

INSTANTIATE_TEST_SUITE_P(ModesAndDictionaries,
                         RoundTripTest,
                         testing::Combine(testing::Values(kDclBinary, kDclAscii),
                                          testing::Values(1024u, 2048u, 4096u)));

TEST(RoundTripTest, TenMegabyteFile) {
  const Bytes file = MixedFile(3 << 20, 7 << 20);
  for (const unsigned int type : {kDclBinary, kDclAscii}) {
    SCOPED_TRACE(type);
    Bytes stream;
    ASSERT_EQ(Implode(file, type, 4096, &stream), kDclOk);
    Bytes data;
    ASSERT_EQ(Explode(stream, &data), kDclOk);
    EXPECT_TRUE(data == file);
    if (type == kDclBinary) {
      EXPECT_LT(stream.size(), file.size() / 2);
      const auto reference = dcl_reference::Explode(stream);
      ASSERT_TRUE(reference.has_value());
      EXPECT_TRUE(*reference == file);
    }
  }
}

TEST(RoundTripTest, InputAndOutputInSmallChunks) {
  const Bytes data = MixedFile(20000, 50000);
  for (const std::size_t chunk : {1u, 3u, 517u}) {
    SCOPED_TRACE(chunk);
    Bytes stream;
    ASSERT_EQ(Implode(data, kDclAscii, 2048, &stream, chunk), kDclOk);
    Bytes result;
    ASSERT_EQ(Explode(stream, &result, chunk), kDclOk);
    EXPECT_TRUE(result == data);
  }
}

TEST(ExplodeTest, RejectsBadHeaders) {
  struct Case {
    Bytes stream;
    unsigned int result;
  };
  const Case cases[] = {
      {{}, kDclBadData},
      {{0x00}, kDclBadData},
      {{0x02, 0x04, 0x82, 0x24, 0x25, 0x8f, 0x80, 0x7f}, kDclInvalidMode},
      {{0x00, 0x03, 0x82, 0x24, 0x25, 0x8f, 0x80, 0x7f}, kDclInvalidDictionarySize},
      {{0x00, 0x07, 0x82, 0x24, 0x25, 0x8f, 0x80, 0x7f}, kDclInvalidDictionarySize},
  };
  for (const auto& test : cases) {
    Bytes data;
    EXPECT_EQ(Explode(test.stream, &data), test.result);
    EXPECT_TRUE(data.empty());
  }
}

TEST(ExplodeTest, RejectsACopyFromBeforeTheStart) {
  // "0" + 'A' (01000001 least significant bit first), then a copy of three bytes ("1" + "11")
  // from distance 2 ("11" + 1000), then the end code.
  const Bytes stream = {0x00, 0x04, 0x82, 0x7e, 0x04, 0xfc, 0x03};
  Bytes data;
  EXPECT_EQ(Explode(stream, &data), kDclBadData);
  EXPECT_FALSE(dcl_reference::Explode(stream).has_value());
}

TEST(ExplodeTest, EveryTruncationEndsWithAnError) {
  Bytes stream;
  ASSERT_EQ(Implode(TextLines(3000, 3), kDclAscii, 1024, &stream), kDclOk);
  for (std::size_t size = 0; size < stream.size(); ++size) {
    Bytes data;
    EXPECT_NE(
        Explode(Bytes(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(size)), &data),
        kDclOk)
        << size;
  }
}

TEST(ExplodeTest, CorruptStreamsEndAndAgreeWithTheReference) {
  Bytes original;
  ASSERT_EQ(Implode(MixedFile(2000, 6000), kDclBinary, 4096, &original), kDclOk);
  std::mt19937 random(5);
  for (int round = 0; round < 300; ++round) {
    Bytes stream = original;
    for (int flip = 0; flip < 3; ++flip) {
      stream[2 + random() % (stream.size() - 2)] ^= static_cast<std::uint8_t>(1u << (random() % 8));
    }
    Bytes data;
    const unsigned int result = Explode(stream, &data);
    const auto reference = dcl_reference::Explode(stream);
    ASSERT_EQ(result == kDclOk, reference.has_value()) << round;
    if (reference) {
      EXPECT_TRUE(data == *reference) << round;
    }
  }
}

TEST(ExplodeTest, RandomStreamsEnd) {
  for (unsigned seed = 0; seed < 200; ++seed) {
    Bytes stream = RandomBytes(1 + seed * 13, seed);
    stream[0] = static_cast<std::uint8_t>(seed % 2);
    if (stream.size() > 1) {
      stream[1] = static_cast<std::uint8_t>(4 + seed % 3);
    }
    Bytes data;
    const unsigned int result = Explode(stream, &data);
    EXPECT_EQ(result == kDclOk, dcl_reference::Explode(stream).has_value()) << seed;
  }
}

}  // namespace
