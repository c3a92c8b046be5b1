#include "platform/machine/hive_mounts.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/machine/atomic_file.h"
#include "platform/machine/codepage.h"
#include "platform/machine/hive_text.h"

namespace machine {
namespace {

template <class Number>
bool ParseNumber(std::string_view text, Number* out) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *out);
  return ec == std::errc() && end == text.data() + text.size();
}

std::u16string Unescape(std::string_view text) {
  LineReader in{text, 0};
  return ParseEscaped(in, '\0');
}

}  // namespace

bool HiveMountTable::Stamp::operator==(const Stamp& other) const {
  return exists == other.exists && inode == other.inode && size == other.size &&
         modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
}

HiveMountTable::HiveMountTable(std::filesystem::path file) : file_(std::move(file)) {}

HiveMountTable::Stamp HiveMountTable::Current() const {
  Stamp stamp;
  struct stat st;
  if (::stat(file_.c_str(), &st) == 0) {
    stamp.exists = true;
    stamp.inode = st.st_ino;
    stamp.size = st.st_size;
    stamp.modified = st.st_mtim;
  }
  return stamp;
}

bool HiveMountTable::Changed() const {
  return !read_ || !(Current() == seen_);
}

std::vector<HiveMount> HiveMountTable::Read() {
  seen_ = Current();
  read_ = true;
  std::vector<HiveMount> mounts;
  std::ifstream in(file_);
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string_view> fields;
    std::string_view rest = line;
    while (true) {
      auto tab = rest.find('\t');
      fields.push_back(rest.substr(0, tab));
      if (tab == std::string_view::npos)
        break;
      rest.remove_prefix(tab + 1);
    }
    if (fields.size() != 5 || (fields[0] != "U" && fields[0] != "M"))
      continue;  // not a line this table writes
    HiveMount mount;
    mount.root = fields[0][0];
    try {
      mount.name = Unescape(fields[1]);
      auto path = WideToUtf8(Unescape(fields[2]));
      if (!path)
        continue;
      mount.file = *path;
    } catch (const std::invalid_argument&) {
      continue;
    }
    if (ParseNumber(fields[3], &mount.process.pid) &&
        ParseNumber(fields[4], &mount.process.start_time) && IsProcessAlive(mount.process))
      mounts.push_back(std::move(mount));
  }
  return mounts;
}

bool HiveMountTable::Write(const std::vector<HiveMount>& mounts) {
  std::ostringstream out;
  for (const auto& mount : mounts) {
    auto path = Utf8ToWide(mount.file.string());
    if (!path)
      return false;
    out << mount.root << '\t' << EscapeText(mount.name) << '\t' << EscapeText(*path) << '\t'
        << mount.process.pid << '\t' << mount.process.start_time << '\n';
  }
  if (!WriteFileAtomically(file_, out.str()))
    return false;
  seen_ = Current();
  read_ = true;
  return true;
}

}  // namespace machine
