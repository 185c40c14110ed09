// The batch tool's messages: the Japanese texts of its errors, warnings and reports.
#pragma once

#include <cstdint>
#include <string>

namespace tovalix::batch {

// "12行目: ", which starts every message about one line of the input.
std::string LinePrefix(std::uint64_t line);

// "0x8F"
std::string HexByte(unsigned char byte);

}  // namespace tovalix::batch
