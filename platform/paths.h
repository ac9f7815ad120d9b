// Path rules of the installation: POSIX paths, '\' read as '/', exact names first and a
// case-insensitive match in the folder second.
#pragma once
#include <string>
#include <string_view>

#include "platform/api.h"

namespace plat {

/// The path with every '\' turned into '/', so that a path written with backslashes loads.
PLATFORM_API std::string ToPosixPath(std::string_view path);
/// The part after the last '/' or '\'.
PLATFORM_API std::string BaseName(std::string_view path);
/// The part before the last '/' or '\' ("" when there is none; "/" for a file in the root).
PLATFORM_API std::string DirName(std::string_view path);
/// The base name without its last extension.
PLATFORM_API std::string StemName(std::string_view path);
/// The extension with its dot, or "".
PLATFORM_API std::string Extension(std::string_view path);
/// Joins a folder and a name with one '/'; a rooted name is returned as it stands.
PLATFORM_API std::string JoinPath(std::string_view folder, std::string_view name);
PLATFORM_API bool IsRooted(std::string_view path);
/// The absolute path with "." and ".." removed, without touching the file system.
PLATFORM_API std::string AbsolutePath(std::string_view path);
/// The path with symbolic links and "." and ".." resolved when the file exists, else
/// AbsolutePath.
PLATFORM_API std::string CanonicalPath(std::string_view path);
/// The current folder.
PLATFORM_API std::string CurrentFolder();
PLATFORM_API bool FileExists(const std::string& path);
PLATFORM_API bool FolderExists(const std::string& path);
/// Finds a file by its exact name first, then by a case-insensitive match of its last element in
/// its folder; "" when neither exists.
PLATFORM_API std::string FindFileAnyCase(const std::string& path);
/// Writes the text to a temporary file beside `path`, then renames it over `path`, so that a
/// reader sees the old file or the new one and a failure leaves the old one as it was. A
/// symbolic link is followed to the file it names, which keeps its permissions.
PLATFORM_API bool WriteFileAtomically(const std::string& path, const std::string& text);
/// Copies a file to a path where no file may be yet, as the system's copy that refuses to
/// overwrite: false, with errno telling why, when the target exists or the copy fails; a copy
/// that fails midway leaves no target behind.
PLATFORM_API bool CopyFileNew(const std::string& from, const std::string& to);
/// Copies a file over whatever file of that name there is: the copy is made beside the target
/// and takes its place only when complete, so that a failure, with errno telling why, leaves
/// the target as it was. A symbolic link is followed to the file it names.
PLATFORM_API bool CopyFileReplacing(const std::string& from, const std::string& to);

} // namespace plat
