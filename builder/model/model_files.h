// What the interface model's readers share: opening a file of the compiler or a micro server
// for reading, with the builder's message when it cannot be opened.
#pragma once
#include <string>

class CBuilderConsole;

namespace plat {
class LineReader;
}

/// Opens the file; false, with error 2 reported, when it cannot be opened.
bool OpenModelFile(CBuilderConsole* console, plat::LineReader& file, const std::string& path);
