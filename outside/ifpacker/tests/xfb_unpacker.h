// The tests' own reader of the .xfb format, written from its description: it turns a packed
// file back into the interface file's content, or says why the bytes are no such file.
#pragma once
#include <string>
#include <string_view>

#include "outside/ifpacker/xif_reader.h"

namespace ifpacker_test {

/// False with `why` set when the bytes are not a whole, undamaged file of a known version.
bool UnpackXfb(std::string_view bytes, ifpacker::XifContent& content, std::string& why);

} // namespace ifpacker_test
