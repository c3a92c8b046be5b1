// "SysAnimate32": see animate_ctrl.h. The frames are painted through two raster operations, a
// mask and then the picture, so that transparent pixels keep what the parent painted.
#include <algorithm>
#include <optional>
#include <string>

#include "platform/ui/animate_ctrl.h"
#include "platform/ui/avi_clip.h"
#include "platform/ui/gdi.h"
#include "platform/ui/input.h"
#include "platform/ui/native_control.h"
#include "platform/ui/user.h"
#include "platform/win/files.h"
#include "platform/win/handle_table.h"

namespace ui {
namespace {

// The view's own timer id; Handle drops ticks that carry another one.
constexpr win::UINT_PTR kFrameTimer = 1;
// 64 MiB. A file of exactly this size is accepted: the loop in ReadClipFile reads once more at the
// limit, and only a byte beyond it makes the result empty.
constexpr std::size_t kMaxClipBytes = 64u << 20;
constexpr win::UINT kLastFrame = 0xFFFF;

// Gathers the file in pieces of up to 64 KiB, so at most one buffer beyond the limit is ever held.
// A file that opens but has no bytes gives an empty string, which ParseAviClip then turns down.
std::optional<std::string> ReadClipFile(const char* path) {
  win::HANDLE file = win::CreateFile(path, win::GENERIC_READ, win::FILE_SHARE_READ, nullptr,
                                     win::OPEN_EXISTING, 0, nullptr);
  if (file == win::INVALID_HANDLE_VALUE)
    return std::nullopt;
  std::string bytes;
  char buffer[65536];
  win::DWORD read = 0;
  while (win::ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0 &&
         bytes.size() <= kMaxClipBytes)
    bytes.append(buffer, read);
  win::CloseHandle(file);
  if (bytes.size() > kMaxClipBytes)
    return std::nullopt;
  return bytes;
}

// Open loads a clip and shows its first frame, Play picks a range and starts the timer, and each
// tick goes through Advance until the passes are used up or Stop is called. Painting only reads
// this state, so whatever changes clip_ or frame_ must call Repaint.
class AnimateView : public NativeControl {
 public:
  using NativeControl::NativeControl;

  win::LRESULT Handle(win::UINT message, win::WPARAM wparam, win::LPARAM lparam) {
    switch (message) {
      case win::ACM_OPEN:
        return Open(reinterpret_cast<const char*>(lparam)) ? win::TRUE : win::FALSE;
      case win::ACM_PLAY:
        return Play(static_cast<int>(wparam), win::LOWORD(lparam), win::HIWORD(lparam));
      case win::ACM_STOP:
        Stop();
        return win::TRUE;
      case win::ACM_ISPLAYING:
        return playing_ ? win::TRUE : win::FALSE;
      case win::WM_TIMER:
        if (wparam == kFrameTimer)
          Advance();
        return 0;
      // The timer is tied to the window, so it is killed while the handle is still there.
      case win::WM_DESTROY:
        Stop();
        return ControlDefaults(hwnd(), message, wparam, lparam);
      default:
        return ControlDefaults(hwnd(), message, wparam, lparam);
    }
  }

  void Paint(win::HDC dc) override {
    if (!clip_ || clip_->frames.empty())
      return;
    // In range without a check: Open sets frame_ to 0, Play clamps it to the clip, and Advance
    // never passes last_.
    const std::vector<std::uint32_t>& frame = clip_->frames[frame_];
    int x = 0, y = 0;
    if (Style() & win::ACS_CENTER) {
      // Negative for a clip larger than the control: 160 pixels in a width of 100 give -30, which
      // cuts 30 off either side.
      x = (ClientWidth() - clip_->width) / 2;
      y = (ClientHeight() - clip_->height) / 2;
    }
    win::BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(win::BITMAPINFOHEADER);
    info.bmiHeader.biWidth = clip_->width;
    // A negative height marks the rows as top line first, the order in which AviClip keeps them; a
    // positive one would paint the picture upside down.
    info.bmiHeader.biHeight = -clip_->height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = win::BI_RGB;
    auto draw = [&](const std::vector<std::uint32_t>& pixels, win::DWORD rop) {
      win::StretchDIBits(dc, x, y, clip_->width, clip_->height, 0, 0, clip_->width, clip_->height,
                         pixels.data(), &info, win::DIB_RGB_COLORS, rop);
    };
    if (!(Style() & win::ACS_TRANSPARENT)) {
      draw(frame, win::SRCCOPY);
      return;
    }
    // The mask keeps the background where the key colour is and clears it elsewhere; the
    // picture, black where the key colour is, is then laid over it.
    const std::uint32_t key = clip_->frames.front().front();
    std::vector<std::uint32_t> mask(frame.size());
    std::vector<std::uint32_t> picture(frame.size());
    for (std::size_t i = 0; i < frame.size(); ++i) {
      // An exact comparison works because the parser leaves the top byte of every pixel 0.
      const bool clear = frame[i] == key;
      mask[i] = clear ? 0x00FFFFFF : 0;
      picture[i] = clear ? 0 : frame[i];
    }
    draw(mask, win::SRCAND);
    draw(picture, win::SRCPAINT);
  }

 private:
  bool Open(const char* path) {
    // The old clip goes before the new file is read, so a failed open leaves the control empty
    // instead of showing the former picture.
    Stop();
    clip_.reset();
    frame_ = 0;
    Repaint();
    // A clip in the resources (an id instead of a path) is not played here.
    if (!path || reinterpret_cast<win::UINT_PTR>(path) <= 0xFFFF)
      return false;
    // The file's bytes are needed only during the parse; the clip holds its own pixels.
    if (const std::optional<std::string> bytes = ReadClipFile(path))
      clip_ = ParseAviClip(*bytes);
    Repaint();
    return clip_.has_value();
  }

  win::LRESULT Play(int repeat, win::UINT from, win::UINT to) {
    if (!clip_)
      return win::FALSE;
    // Cannot wrap below 0, since a parsed clip has at least one frame. With 10 frames, last is 9:
    // a `from` of 20 becomes 9, and a `to` of 0xFFFF means 9.
    const auto last = static_cast<win::UINT>(clip_->frames.size() - 1);
    first_ = std::min(from, last);
    last_ = to == kLastFrame ? last : std::min(to, last);
    if (first_ > last_)
      return win::FALSE;
    repeat_ = repeat;
    frame_ = first_;
    Repaint();
    // Whole milliseconds, at least 10: 66667 microseconds give 66, and a clip that states 0 still
    // gets a usable interval.
    const win::UINT interval = std::max<win::UINT>(10, clip_->frame_microseconds / 1000);
    playing_ = win::SetTimer(hwnd(), kFrameTimer, interval, nullptr) != 0;
    return playing_ ? win::TRUE : win::FALSE;
  }

  // Harmless when nothing plays. frame_ stays as it is, so the last picture remains visible.
  void Stop() {
    if (playing_)
      win::KillTimer(hwnd(), kFrameTimer);
    playing_ = false;
  }

  void Advance() {
    // A tick may still be delivered after Stop has run.
    if (!playing_ || !clip_)
      return;
    if (frame_ < last_) {
      // With repeat_ 3 the end of the range is reached three times: the count falls to 2 and 1,
      // which start over, then to 0, which stops. A negative count is not decremented and so never
      // runs out.
      ++frame_;
    } else if (repeat_ < 0 || --repeat_ > 0) {
      frame_ = first_;
    } else {
      Stop();
      return;
    }
    Repaint();
  }

  // Empty when no clip is open; otherwise it holds at least one frame.
  std::optional<AviClip> clip_;
  win::UINT frame_ = 0;
  win::UINT first_ = 0;
  win::UINT last_ = 0;
  int repeat_ = 0;
  bool playing_ = false;
};

}  // namespace

void RegisterAnimateClass() {
  RegisterControlClass(win::ANIMATE_CLASS, ControlWindowProc<AnimateView>);
}

}  // namespace ui

namespace mfc {

IMPLEMENT_DYNAMIC(CAnimateCtrl, CWnd)

bool CAnimateCtrl::Open(const std::string& file) {
  // The control reads the path while the message is handled, so the pointer need not outlive the
  // call.
  return SendMessage(win::ACM_OPEN, 0, reinterpret_cast<win::LPARAM>(file.c_str())) != 0;
}

bool CAnimateCtrl::Play(win::UINT from, win::UINT to, win::UINT repeat) {
  // Each frame number has 16 bits here: a `to` of -1 arrives as 0xFFFF, the clip's last frame, and
  // a `repeat` of -1 becomes a negative int again in Handle.
  return SendMessage(win::ACM_PLAY, repeat, win::MAKELPARAM(from, to)) != 0;
}

bool CAnimateCtrl::Stop() {
  return SendMessage(win::ACM_STOP) != 0;
}

bool CAnimateCtrl::Close() {
  return SendMessage(win::ACM_OPEN, 0, 0) != 0;
}

bool CAnimateCtrl::IsPlaying() const {
  return win::SendMessage(m_hWnd, win::ACM_ISPLAYING, 0, 0) != 0;
}

}  // namespace mfc
