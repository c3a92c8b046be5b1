// SecuritySettings: "Settings.xml" beside the host program, holding the protected command line
// and the approved scripts with their checksums, every value enciphered. Loaded once, saved whole
// after every change.
#ifndef SERVERS_SECURITY_SECURITY_SETTINGS_H_
#define SERVERS_SECURITY_SECURITY_SETTINGS_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/com/hresult.h"
#include "servers/security/settings_cipher.h"

class XMLDOMDocument;
class XMLDOMNode;

class SecuritySettings {
 public:
  SecuritySettings();
  SecuritySettings(const SecuritySettings&) = delete;
  SecuritySettings& operator=(const SecuritySettings&) = delete;
  ~SecuritySettings();

  // Loads the file, creating it only when it is missing. A file that is there but unusable is
  // kept as it is and the settings stay unavailable. 0 or the failure.
  win::HRESULT Load();
  bool IsValid() const { return valid_; }
  const std::string& GetPath() const { return path_; }

  // Every operation below answers E_ABORT while the settings are not loaded.
  win::HRESULT GetCommandLine(std::string* text) const;
  win::HRESULT SetCommandLine(const std::string& text);
  win::HRESULT AddScript(const std::string& name, std::uint32_t checksum);
  // The first entry named `*name` or "All_Scripts_Are_Valid" (without regard to case); on a
  // match `*name` becomes the entry's name. S_OK also when nothing matches (`*found` false).
  win::HRESULT FindScript(std::string* name, std::uint32_t* checksum, bool* found) const;
  win::HRESULT First();
  win::HRESULT Next();
  win::HRESULT IsEnd(bool* end) const;
  // E_FAIL when the cursor is at or past the end.
  win::HRESULT GetScript(std::string* name) const;
  win::HRESULT RemoveScript();

 private:
  // The file's elements and the number of scripts, taken again after a change.
  win::HRESULT TakeElements();
  // Writes the whole document beside the file, then puts it in the file's place.
  win::HRESULT Save();
  win::HRESULT ReadScript(const XMLDOMNode& script,
                          std::string* name,
                          std::uint32_t* checksum) const;

  bool valid_ = false;
  std::string path_;
  int script_count_ = 0;
  int cursor_ = 0;
  std::optional<SettingsCipher> cipher_;
  std::unique_ptr<XMLDOMDocument> document_;
};

#endif  // SERVERS_SECURITY_SECURITY_SETTINGS_H_
