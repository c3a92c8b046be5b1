// The animation control and its clips: uncompressed RIFF AVI files are read frame by frame,
// anything else is refused, and the control plays a clip it could open at the clip's rate.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/animate_ctrl.h"
#include "platform/ui/avi_clip.h"
#include "platform/ui/tests/gui_fixture.h"
#include "platform/ui/user.h"
#include "platform/win/tests/test_machine.h"

namespace ui {
namespace {

// Appends the value with its lowest byte first, the order RIFF uses for its sizes: 0x01020304 goes
// out as 04 03 02 01.
void Put32(std::string& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i)
    out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A RIFF chunk is a four-character id, a 32-bit size and the body. The size leaves out the padding
// byte: a 7-byte body is recorded as 7 but takes 4 + 4 + 7 + 1 = 16 bytes.
std::string Chunk(const std::string& id, const std::string& body) {
  std::string out = id;
  Put32(out, static_cast<std::uint32_t>(body.size()));
  out += body;
  // Chunks start at even offsets, so an odd body needs a filler byte or a reader would look for
  // the next id one byte off.
  if (body.size() % 2)
    out += '\0';
  return out;
}

// A list is a chunk whose body opens with its kind, so the recorded size covers those four
// characters too.
std::string List(const std::string& kind, const std::string& body) {
  return Chunk("LIST", kind + body);
}

// The defaults describe a clip that must be accepted, so a test case changes just the property it
// is about.
struct ClipShape {
  int width = 3;
  int height = 2;  // negative: top line first
  int bit_count = 8;
  std::uint32_t compression = 0;
  std::string handler = "DIB ";
  int frames = 2;
  int frame_bytes = -1;  // -1: the picture's own size
};

// A clip whose frame f has every pixel at colour index (or blue value) f + 1.
std::string MakeClip(const ClipShape& shape) {
  std::string main_header;
  // The first header field is the time per frame in microseconds: 100000 is ten frames a second,
  // and the parser must hand it back as frame_microseconds.
  Put32(main_header, 100000);
  // The remaining fields stay zero, the frame total among them, so the two frames expected below
  // can only come from the chunks in the movie list.
  main_header.resize(40, '\0');
  std::string stream_header = "vids" + shape.handler;
  stream_header.resize(56, '\0');
  std::string format;
  // From here the format is a 40-byte BITMAPINFOHEADER: its own size, width, height, planes, bits
  // per pixel, compression, then zeros.
  Put32(format, 40);
  Put32(format, static_cast<std::uint32_t>(shape.width));
  // The cast keeps the sign bits: a height of -2 is stored as 0xFFFFFFFE, which marks a picture
  // stored top line first.
  Put32(format, static_cast<std::uint32_t>(shape.height));
  // The length is given because the second byte is zero; without it the string would end after the
  // first.
  format += std::string("\x01\x00", 2);
  format += static_cast<char>(shape.bit_count);
  format += '\0';
  Put32(format, shape.compression);
  format.resize(40, '\0');
  // Entry i of the colour table has blue, green and red all equal to i, so index 2 is 0x020202.
  if (shape.bit_count == 8)
    for (std::uint32_t i = 0; i < 256; ++i)
      Put32(format, i * 0x010101);
  // Rows are padded to a multiple of four bytes. For width 3, 8 bits give (24 + 31) / 32 * 4 = 4
  // bytes and 24 bits give (72 + 31) / 32 * 4 = 12. The default picture therefore takes 4 * 2 = 8
  // bytes, and a frame of 7 is one short.
  const int stride = (shape.width * shape.bit_count + 31) / 32 * 4;
  const int size = shape.frame_bytes >= 0 ? shape.frame_bytes : stride * std::abs(shape.height);
  std::string movie;
  for (int f = 0; f < shape.frames; ++f)
    movie += Chunk("00db", std::string(static_cast<std::size_t>(size), static_cast<char>(f + 1)));
  const std::string body =
      "AVI " +
      List("hdrl", Chunk("avih", main_header) +
                       List("strl", Chunk("strh", stream_header) + Chunk("strf", format))) +
      List("movi", movie);
  std::string out = "RIFF";
  // The outer size counts "AVI " and both lists, but not the eight bytes of "RIFF" and the size
  // itself.
  Put32(out, static_cast<std::uint32_t>(body.size()));
  return out + body;
}

TEST(AviClipTest, UncompressedFramesAreReadAndEverythingElseRefused) {
  struct Case {
    const char* what;
    ClipShape shape;
    bool reads;
  };
  const auto with = [](auto change) {
    ClipShape shape;
    change(shape);
    return shape;
  };
  const Case cases[] = {
      {"8 bits with colours", ClipShape{}, true},
      {"top line first", with([](ClipShape& s) { s.height = -2; }), true},
      {"24 bits", with([](ClipShape& s) { s.bit_count = 24; }), true},
      {"32 bits", with([](ClipShape& s) { s.bit_count = 32; }), true},
      {"4 bits", with([](ClipShape& s) { s.bit_count = 4; }), false},
      {"compressed", with([](ClipShape& s) { s.compression = 1; }), false},
      {"another codec", with([](ClipShape& s) { s.handler = "cvid"; }), false},
      {"a short frame", with([](ClipShape& s) { s.frame_bytes = 7; }), false},
      {"no frame", with([](ClipShape& s) { s.frames = 0; }), false},
      {"too wide", with([](ClipShape& s) {
         s.width = 5000;
         s.frame_bytes = 0;
       }),
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<AviClip> clip = ParseAviClip(MakeClip(c.shape));
    // An ASSERT, so that the checks below never dereference an empty optional.
    ASSERT_EQ(clip.has_value(), c.reads);
    if (!c.reads)
      continue;
    EXPECT_EQ(clip->width, 3);
    // This holds for the case with height -2 too: the parser reports a positive height whichever
    // way the rows are stored.
    EXPECT_EQ(clip->height, 2);
    EXPECT_EQ(clip->frame_microseconds, 100000u);
    ASSERT_EQ(clip->frames.size(), 2u);
    // 3 * 2 = 6 pixels, one element each, with the row padding gone.
    ASSERT_EQ(clip->frames[1].size(), 6u);
    // Frame 2's bytes are all 2: colour index 2 is grey 0x020202; as blue-green-red bytes
    // it is the same grey.
    EXPECT_EQ(clip->frames[1][0], 0x020202u);
  }
  // A chunk that claims more than the file holds, or another container.
  std::string cut = MakeClip(ClipShape{});
  // The last frame chunk still claims 8 bytes but only 3 of them remain.
  cut.resize(cut.size() - 5);
  EXPECT_FALSE(ParseAviClip(cut));
  EXPECT_FALSE(ParseAviClip("RIFF\x04\0\0\0WAVE"));
  EXPECT_FALSE(ParseAviClip(""));
}

using AnimateCtrlTest = testing::GuiTest;

TEST_F(AnimateCtrlTest, AnOpenedClipPlaysAndAMissingOneLeavesTheControlEmpty) {
  win::testing::TestMachine machine;
  ClipShape shape;
  shape.frames = 3;
  machine.WriteFile(machine.c() / "clip.avi", MakeClip(shape));
  mfc::CWnd window;
  ASSERT_TRUE(
      window.CreateEx(0, nullptr, "Clip", win::WS_POPUP, win::RECT{0, 0, 100, 40}, nullptr, 0));
  mfc::CAnimateCtrl animation;
  ASSERT_TRUE(
      animation.CreateEx(0, win::ANIMATE_CLASS, "",
                         win::WS_CHILD | win::WS_VISIBLE | win::ACS_CENTER | win::ACS_TRANSPARENT,
                         win::RECT{0, 0, 100, 40}, &window, 7));
  // A failed open leaves no clip, so the Play after it has to fail as well.
  EXPECT_FALSE(animation.Open("C:\\no\\such\\clip.avi"));
  EXPECT_FALSE(animation.Play(0, 0xFFFF, 1));
  ASSERT_TRUE(animation.Open("C:\\clip.avi"));
  // Played once through: it stops by itself after its three frames.
  ASSERT_TRUE(animation.Play(0, 0xFFFF, 1));
  EXPECT_TRUE(animation.IsPlaying());
  // Three frames of 100 ms need about 0.3 seconds. The limit turns a clip that never stops into a
  // failed expectation instead of a hang.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (animation.IsPlaying() && std::chrono::steady_clock::now() < deadline) {
    ProcessPendingEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_FALSE(animation.IsPlaying());
  // A repeat count of -1 loops without end, so here the clip stops because of Stop and not by
  // reaching its last frame.
  ASSERT_TRUE(animation.Play(0, 0xFFFF, static_cast<win::UINT>(-1)));
  EXPECT_TRUE(animation.Stop());
  EXPECT_FALSE(animation.IsPlaying());
  // Close is expected to return false even though a clip was open, so its result is no sign of
  // failure.
  EXPECT_FALSE(animation.Close());
  window.DestroyWindow();
}

}  // namespace
}  // namespace ui
