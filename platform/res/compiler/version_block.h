// The version resource in its documented UNICODE layout (VS_VERSIONINFO with a StringFileInfo
// table per translation and a VarFileInfo translation list), built from a text description.
#ifndef PLATFORM_RES_COMPILER_VERSION_BLOCK_H_
#define PLATFORM_RES_COMPILER_VERSION_BLOCK_H_

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vrnlrc {

std::u16string AnsiToUtf16(std::string_view text);
void AppendWord(std::vector<unsigned char>* data, std::uint16_t word);
// Throws std::runtime_error naming the line of a bad description.
std::vector<unsigned char> BuildVersionBlock(const std::filesystem::path& description);

}  // namespace vrnlrc

#endif  // PLATFORM_RES_COMPILER_VERSION_BLOCK_H_
