/*
 * Turns the bytes of a RIFF AVI file into a list of decoded pictures. Reader walks the nested
 * chunks in file order: the stream headers choose the first video stream, its format chunk fixes
 * size and depth, and each of its data chunks then becomes one frame. That order matters, as a
 * frame met before its format rejects the file. Lengths are checked before the bytes they cover
 * are read, and one bad chunk makes the whole result empty.
 */
#include "platform/ui/avi_clip.h"

#include <algorithm>
#include <string>

namespace ui {
namespace {

// The largest picture, 4096 by 4096, has 2^24 pixels, which is exactly kMaxPixels, so a clip of
// that size can have one frame.
constexpr int kMaxSide = 4096;
// All frames together, so that a small file cannot ask for a huge picture store.
constexpr std::size_t kMaxPixels = std::size_t{1} << 24;
// The least each header chunk must hold; the fixed offsets read from it lie below these sizes.
constexpr std::size_t kMainHeaderSize = 40;
constexpr std::size_t kStreamHeaderSize = 8;
constexpr std::size_t kBitmapHeaderSize = 40;
constexpr std::uint32_t kRgb = 0;  // BI_RGB: uncompressed

// Little-endian, whatever the machine: the bytes 78 56 34 12 give 0x12345678. The caller makes
// sure that four bytes are there.
std::uint32_t Read32(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i)
    value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  return value;
}

std::uint16_t Read16(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                    (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

struct Format {
  int width = 0;
  // Keeps its sign for ReadFrame, while the clip's own height is the absolute value.
  int height = 0;  // positive: bottom line first
  int bit_count = 0;
  std::vector<std::uint32_t> colours;
};

// Good for one Read, which moves the clip out.
class Reader {
 public:
  std::optional<AviClip> Read(std::string_view bytes) {
    if (bytes.size() < 12 || bytes.substr(0, 4) != "RIFF" || bytes.substr(8, 4) != "AVI ")
      return std::nullopt;
    // The RIFF size counts from byte 8 and includes the four letters "AVI ", hence the 4 taken off
    // below. In a file of 1000 bytes the most it can be is 992, which leaves 988 bytes of chunks
    // from byte 12.
    const std::size_t size = std::min<std::size_t>(Read32(bytes, 4), bytes.size() - 8);
    if (!Walk(bytes.substr(12, size - 4)) || !format_ || clip_.frames.empty())
      return std::nullopt;
    return std::move(clip_);
  }

 private:
  // The chunks of a list; false on a chunk that runs past its list or a frame that is bad.
  bool Walk(std::string_view list) {
    std::size_t at = 0;
    while (at + 8 <= list.size()) {
      const std::string_view id = list.substr(at, 4);
      const std::size_t size = Read32(list, at + 4);
      // Subtracting cannot wrap, since the loop has made sure of 8 bytes after `at`; adding to a
      // size taken from the file could.
      if (size > list.size() - at - 8)
        return false;
      const std::string_view body = list.substr(at + 8, size);
      if (id == "LIST") {
        if (size < 4)
          return false;
        const std::string_view kind = body.substr(0, 4);
        // Lists of other kinds are skipped whole.
        if ((kind == "hdrl" || kind == "strl" || kind == "movi" || kind == "rec ") &&
            !Walk(body.substr(4)))
          return false;
      } else if (!Chunk(id, body)) {
        return false;
      }
      // Chunks start at even offsets: a body of 5 bytes takes 8 + 5 + 1 = 14. If the last pad byte
      // is absent, `at` passes the end and the loop simply stops.
      at += 8 + size + (size & 1);
    }
    return true;
  }

  bool Chunk(std::string_view id, std::string_view body) {
    if (id == "avih") {
      if (body.size() < kMainHeaderSize)
        return false;
      clip_.frame_microseconds = Read32(body, 0);
      return true;
    }
    if (id == "strh") {
      if (body.size() < kStreamHeaderSize)
        return false;
      // Every stream counts, not just video, because data chunks name their stream by its position
      // among all of them.
      ++streams_;
      if (body.substr(0, 4) == "vids" && video_ < 0) {
        video_ = streams_ - 1;
        const std::string_view handler = body.substr(4, 4);
        if (handler != std::string_view("\0\0\0\0", 4) && handler != "DIB " && handler != "dib ")
          return false;
      }
      return true;
    }
    if (id == "strf")
      return streams_ - 1 != video_ || ReadFormat(body);
    if (id.size() == 4 && (id.substr(2) == "db" || id.substr(2) == "dc") && IsVideo(id))
      return ReadFrame(body);
    return true;
  }

  bool IsVideo(std::string_view id) const {
    if (video_ < 0 || video_ > 99)
      return false;
    // Data chunks begin with two decimal digits: stream 3 has "03db" or "03dc". A number above 99
    // cannot be written that way.
    const std::string number = (video_ < 10 ? "0" : "") + std::to_string(video_);
    return id.substr(0, 2) == number;
  }

  bool ReadFormat(std::string_view body) {
    if (body.size() < kBitmapHeaderSize)
      return false;
    const std::uint32_t header_size = Read32(body, 0);
    const auto width = static_cast<std::int32_t>(Read32(body, 4));
    const auto height = static_cast<std::int32_t>(Read32(body, 8));
    const int bit_count = Read16(body, 14);
    // Bounding the height on both sides also makes the negation below safe from overflow.
    if (header_size < kBitmapHeaderSize || header_size > body.size() || Read32(body, 16) != kRgb ||
        width <= 0 || width > kMaxSide || height == 0 || height > kMaxSide || height < -kMaxSide ||
        (bit_count != 8 && bit_count != 24 && bit_count != 32))
      return false;
    Format format{width, height, bit_count, {}};
    if (bit_count == 8) {
      std::uint32_t used = Read32(body, 32);
      // A count of 0 stands for the full table of 256 colours.
      if (used == 0 || used > 256)
        used = 256;
      if (body.size() - header_size < used * 4)
        return false;
      for (std::uint32_t i = 0; i < used; ++i)
        format.colours.push_back(Read32(body, header_size + i * 4) & 0x00FFFFFF);
    }
    clip_.width = width;
    clip_.height = height < 0 ? -height : height;
    format_ = std::move(format);
    return true;
  }

  bool ReadFrame(std::string_view body) {
    if (!format_)
      return false;
    // An empty chunk repeats the frame before it.
    const std::size_t frame_pixels =
        static_cast<std::size_t>(clip_.width) * static_cast<std::size_t>(clip_.height);
    // Repeated frames count too, as each is stored as a full copy.
    if (pixels_ + frame_pixels > kMaxPixels)
      return false;
    pixels_ += frame_pixels;
    if (body.empty()) {
      if (!clip_.frames.empty())
        clip_.frames.push_back(clip_.frames.back());
      return true;
    }
    // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4 words, so
    // 16 bytes for 15 of colour.
    const std::size_t stride =
        (static_cast<std::size_t>(format_->width) * static_cast<std::size_t>(format_->bit_count) +
         31) /
        32 * 4;
    if (body.size() < stride * static_cast<std::size_t>(clip_.height))
      return false;
    std::vector<std::uint32_t> pixels(frame_pixels);
    for (int line = 0; line < clip_.height; ++line) {
      const int source_line = format_->height > 0 ? clip_.height - 1 - line : line;
      const std::size_t row = static_cast<std::size_t>(source_line) * stride;
      std::uint32_t* out =
          &pixels[static_cast<std::size_t>(line) * static_cast<std::size_t>(clip_.width)];
      for (int x = 0; x < clip_.width; ++x) {
        const auto column = static_cast<std::size_t>(x);
        if (format_->bit_count == 8) {
          const auto index = static_cast<unsigned char>(body[row + column]);
          // An index past a short colour table becomes black.
          out[x] = index < format_->colours.size() ? format_->colours[index] : 0;
        } else {
          const std::size_t at = row + column * static_cast<std::size_t>(format_->bit_count / 8);
          // Stored as blue, green, red; the fourth byte of a 32-bit pixel is ignored.
          out[x] = static_cast<unsigned char>(body[at]) |
                   (static_cast<unsigned char>(body[at + 1]) << 8) |
                   (static_cast<std::uint32_t>(static_cast<unsigned char>(body[at + 2])) << 16);
        }
      }
    }
    clip_.frames.push_back(std::move(pixels));
    return true;
  }

  AviClip clip_;
  std::optional<Format> format_;
  int streams_ = 0;
  // The chosen stream's index, or -1 until a video header is met.
  int video_ = -1;
  std::size_t pixels_ = 0;
};

}  // namespace

std::optional<AviClip> ParseAviClip(std::string_view bytes) {
  return Reader().Read(bytes);
}

}  // namespace ui
