// The dialogue side of a media control: names the span files of a set ("set.kyv002.skyv" ...)
// and, on removable media, CD-ROMs and floppies, asks the user to insert the disk that holds a
// medium or has room for a new one.
#ifndef ENGINE_KYVFILE_VRNL_SPANNING_UI_H_
#define ENGINE_KYVFILE_VRNL_SPANNING_UI_H_

#include <string>

#include "engine/kyvfile/media_components.h"

class VRNLSpanningUI : public IMediaCtrlUI {
 public:
  // The free space a new medium needs before it is taken.
  static constexpr win::ULONGLONG kMinimumFreeSpace = 5120;

  // How the hosting program asks for a medium: the numbers of its two texts ("Insert spanned
  // disk: %u" and "Insert disk: %u (minimum free space required: %u Kb)") and its prompt, which
  // answers IDOK to go on.
  struct PromptHost {
    win::UINT insert_spanned_disk_string;
    win::UINT insert_disk_string;
    int (*prompt)(const std::string& text);
  };
  // Replaces the engine's texts and prompt for the whole process; the host it replaced.
  static PromptHost SetPromptHost(const PromptHost& host);

  // Prompts until the medium is there or the user cancels; other volumes are never asked for.
  bool AskForMedium(unsigned n, bool must_exist, bool is_new) override;
  // The base path for medium 1, else the base path, the number in three digits and ".skyv".
  std::string GetMediumName(unsigned n) override;
  // A path naming an existing file takes the file's name as its folder lists it.
  void SetBasePath(std::string_view path) override;
  win::UINT GetMode() const override { return mode_; }
  void SetMode(win::UINT open_flags) override { mode_ = open_flags; }

 private:
  // The host's OK/Cancel prompt for disk `n`: the spanned-disk text or the new-disk text; true
  // for OK.
  static bool Prompt(bool spanned_disk, unsigned n);
  bool HasRoomFor(const std::string& name);

  win::UINT mode_ = 0;
  std::string base_path_;
  std::string medium_name_;
};

#endif  // ENGINE_KYVFILE_VRNL_SPANNING_UI_H_
