// The clips the animation control plays: RIFF AVI files whose video stream holds uncompressed
// DIB frames of 8 (with a colour table), 24 or 32 bits per pixel.
#ifndef PLATFORM_UI_AVI_CLIP_H_
#define PLATFORM_UI_AVI_CLIP_H_

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace ui {

struct AviClip {
  int width = 0;
  int height = 0;
  std::uint32_t frame_microseconds = 0;
  // Each frame's pixels as 0x00RRGGBB, top line first.
  std::vector<std::vector<std::uint32_t>> frames;
};

// Nothing for any other file: another container or stream kind, compressed frames, a frame
// shorter than its picture, sizes out of range, or no frame at all.
std::optional<AviClip> ParseAviClip(std::string_view bytes);

}  // namespace ui

#endif  // PLATFORM_UI_AVI_CLIP_H_
