/*
 * Builds, reads, writes and checks the three kinds of header with one set of code. A layout per
 * kind holds the two banners and where they start, and the length, version and banner offsets sit
 * at fixed distances before that point. The constructor prepares a complete buffer, callers fill
 * the fixed part through SetWord and SetLong, and WriteTo sends it out. When reading, ReadFrom
 * overwrites the same buffer, and its count has to go to IsValid before the fields mean anything.
 */
#include "engine/kyvfile/segment_header.h"

#include <cstring>
#include <string_view>

#include "engine/kyvfile/media_components.h"

namespace {

struct Layout {
  std::size_t banner_start;
  std::string_view banner_a;
  std::string_view banner_b;
};

constexpr Layout kBlockLayout{52, "********** Talvora Systems Segment Block Format ************",
                              "******************* XA XT XR XH XL XE XN *******************"};
constexpr Layout kSegmentLayout{56, "********** Talvora Systems Segment Format ************",
                                "***************XA XT XR XH XL XE XN*******************"};
constexpr Layout kGroupLayout{80, "********* Talvora Systems SegmentGroup Format ********",
                              "***************XS XU XA XT XR XH XL XE XN**************"};

// The banner lengths enter both LengthOf and the stored offset of the second banner, so an edited
// text would change the format; these checks stop the build instead.
static_assert(kBlockLayout.banner_a.size() == 60 && kBlockLayout.banner_b.size() == 60);
static_assert(kSegmentLayout.banner_a.size() == 54 && kSegmentLayout.banner_b.size() == 54);
static_assert(kGroupLayout.banner_a.size() == 54 && kGroupLayout.banner_b.size() == 55);

// Counted back from the banners: the length, the version, the two banner offsets, 16 zeros.
constexpr std::size_t kLengthBack = 28;
// In a block, whose banners start at 52, the length is at 24, the version at 28 and the two banner
// offsets at 32 and 34.
constexpr std::size_t kVersionBack = 24;
constexpr std::size_t kBannerAOffsetBack = 20;
constexpr std::size_t kBannerBOffsetBack = 18;

const Layout& LayoutOf(SegmentHeader::Kind kind) {
  switch (kind) {
    case SegmentHeader::Kind::kBlock:
      return kBlockLayout;
    case SegmentHeader::Kind::kSegment:
      return kSegmentLayout;
    case SegmentHeader::Kind::kGroup:
      break;
  }
  return kGroupLayout;
}

std::uint16_t Half(const unsigned char* bytes) {
  return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

void SetHalf(unsigned char* bytes, std::size_t value) {
  bytes[0] = static_cast<unsigned char>(value);
  bytes[1] = static_cast<unsigned char>(value >> 8);
}

}  // namespace

std::size_t SegmentHeader::LengthOf(Kind kind) {
  const Layout& layout = LayoutOf(kind);
  // Each 1 is a banner's NUL: a group takes 80 + 54 + 1 + 55 + 1 = 191 bytes.
  return layout.banner_start + layout.banner_a.size() + 1 + layout.banner_b.size() + 1;
}

// The vector starts zeroed, which supplies the fixed part, the 16 bytes before the banners and
// both NULs; the body writes only the rest.
SegmentHeader::SegmentHeader(Kind kind) : kind_(kind), bytes_(LengthOf(kind)) {
  const Layout& layout = LayoutOf(kind);
  const std::size_t start = layout.banner_start;
  SetWord(start - kLengthBack, static_cast<std::uint32_t>(bytes_.size()));
  SetWord(start - kVersionBack, kVersion);
  SetHalf(&bytes_[start - kBannerAOffsetBack], 0);
  // Counted from the start of the first banner to just past its NUL: 61 for a block, 55 for a
  // segment or a group.
  SetHalf(&bytes_[start - kBannerBOffsetBack], layout.banner_a.size() + 1);
  std::memcpy(&bytes_[start], layout.banner_a.data(), layout.banner_a.size());
  std::memcpy(&bytes_[start + layout.banner_a.size() + 1], layout.banner_b.data(),
              layout.banner_b.size());
}

// The four bytes from `offset` must lie inside the header. Each is widened before its shift,
// because a top byte of 0x80 or more shifted by 24 does not fit a signed int.
std::uint32_t SegmentHeader::Word(std::size_t offset) const {
  const unsigned char* b = &bytes_[offset];
  return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
         static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

void SegmentHeader::SetWord(std::size_t offset, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i)
    bytes_[offset + i] = static_cast<unsigned char>(value >> (8 * i));
}

std::uint64_t SegmentHeader::Long(std::size_t offset) const {
  return Word(offset) | static_cast<std::uint64_t>(Word(offset + 4)) << 32;
}

void SegmentHeader::SetLong(std::size_t offset, std::uint64_t value) {
  SetWord(offset, static_cast<std::uint32_t>(value));
  SetWord(offset + 4, static_cast<std::uint32_t>(value >> 32));
}

bool SegmentHeader::IsValid(std::size_t bytes_read) const {
  const Layout& layout = LayoutOf(kind_);
  const std::size_t start = layout.banner_start;
  // After a short read the rest of the buffer still holds what was there before, possibly the
  // constructor's own banners, so the count is compared first.
  if (bytes_read != bytes_.size() || Word(start - kVersionBack) != kVersion ||
      Word(start - kLengthBack) != bytes_.size()) {
    return false;
  }
  // Each banner is compared as a NUL-terminated text at the offset the header gives for it.
  auto banner_at = [&](std::size_t offset_back, std::string_view expected) {
    const std::size_t at = start + Half(&bytes_[start - offset_back]);
    // The stored offset can be as large as 65535, so the range is checked before comparing.
    // Equality fails too, as the NUL needs a byte: a group's second banner starts at 135 and its
    // NUL is byte 190, the last one.
    if (at + expected.size() >= bytes_.size())
      return false;
    return std::memcmp(&bytes_[at], expected.data(), expected.size()) == 0 &&
           bytes_[at + expected.size()] == 0;
  };
  return banner_at(kBannerAOffsetBack, layout.banner_a) &&
         banner_at(kBannerBOffsetBack, layout.banner_b);
}

std::size_t SegmentHeader::ReadFrom(IMediaAccess* access) {
  std::size_t count = 0;
  // A read may deliver less than was asked, so reading goes on behind the bytes received until the
  // header is full or nothing more comes.
  while (count < bytes_.size()) {
    const win::UINT got =
        access->Read(&bytes_[count], static_cast<win::UINT>(bytes_.size() - count));
    if (got == 0)
      break;
    count += got;
  }
  return count;
}

bool SegmentHeader::WriteTo(IMediaAccess* access) const {
  return access->Write(bytes_.data(), static_cast<win::UINT>(bytes_.size())) == bytes_.size();
}
