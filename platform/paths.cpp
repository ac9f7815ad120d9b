// POSIX path rules with backslashes read as slashes, and case-insensitive file lookup.
#include "platform/paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "platform/strings.h"

namespace plat {
namespace {
// Handles paths first as plain text and then against the file system. The text functions split at
// either separator and build on one another, while the lookups turn backslashes into slashes
// before any system call. The writers share one scheme: FollowLinks finds the real target, and
// ReplaceFile fills a temporary file beside it and renames that into place. CopyFileNew stands
// apart, since it creates its target directly and removes it again on failure. The copying
// functions save errno around their cleanup, so that the caller sees the first error.
size_t LastSeparator(std::string_view path) {
  return path.find_last_of("/\\");
}
} // namespace

std::string ToPosixPath(std::string_view path) {
  std::string s(path);
  for (char& c : s)
    if (c == '\\')
      c = '/';
  return s;
}

std::string BaseName(std::string_view path) {
  size_t i = LastSeparator(path);
  return std::string(i == std::string_view::npos ? path : path.substr(i + 1));
}

std::string DirName(std::string_view path) {
  size_t i = LastSeparator(path);
  if (i == std::string_view::npos)
    return {};
  // A separator at index 0 is the root itself; cutting before it would give "", the answer for a
  // path without a folder.
  if (i == 0)
    return "/";
  return std::string(path.substr(0, i));
}

std::string StemName(std::string_view path) {
  std::string base = BaseName(path);
  size_t dot = base.rfind('.');
  // A dot at index 0 begins a hidden name rather than an extension, so ".profile" stays whole,
  // while "a.tar.gz" gives "a.tar".
  return dot == std::string::npos || dot == 0 ? base : base.substr(0, dot);
}

std::string Extension(std::string_view path) {
  std::string base = BaseName(path);
  size_t dot = base.rfind('.');
  return dot == std::string::npos || dot == 0 ? std::string() : base.substr(dot);
}

bool IsRooted(std::string_view path) {
  return !path.empty() && (path[0] == '/' || path[0] == '\\');
}

std::string JoinPath(std::string_view folder, std::string_view name) {
  if (folder.empty() || IsRooted(name))
    return std::string(name);
  std::string s(folder);
  if (s.back() != '/' && s.back() != '\\')
    s += '/';
  size_t skip = 0;
  while (skip < name.size() && (name[skip] == '/' || name[skip] == '\\'))
    ++skip;
  s.append(name.substr(skip));
  return s;
}

std::string CurrentFolder() {
  char buffer[PATH_MAX];
  return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

std::string AbsolutePath(std::string_view path) {
  std::string full = ToPosixPath(path);
  if (!IsRooted(full))
    full = JoinPath(CurrentFolder(), full);
  std::vector<std::string> parts;
  size_t start = 0;
  // Empty parts and "." are dropped, and ".." removes the part before it or does nothing at the
  // root: "/a/./b/../c" becomes "/a/c" and "/../x" becomes "/x".
  while (start <= full.size()) {
    size_t end = full.find('/', start);
    if (end == std::string::npos)
      end = full.size();
    std::string part = full.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty())
        parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string out;
  for (const std::string& part : parts)
    out += "/" + part;
  return out.empty() ? "/" : out;
}

std::string CanonicalPath(std::string_view path) {
  std::string posix = ToPosixPath(path);
  if (posix.empty())
    return {};
  char buffer[PATH_MAX];
  // realpath fails for a file that does not exist yet, so such a path is only tidied as text and
  // keeps its symbolic links.
  if (realpath(posix.c_str(), buffer))
    return buffer;
  return AbsolutePath(posix);
}

bool FileExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool FolderExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string FindFileAnyCase(const std::string& path) {
  std::string posix = ToPosixPath(path);
  if (FileExists(posix))
    return posix;
  std::string folder = DirName(posix);
  std::string name = BaseName(posix);
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (!dir)
    return {};
  std::string found;
  // If several spellings differ only in case, the first one readdir returns wins, and that order
  // is not specified.
  while (dirent* entry = readdir(dir)) {
    if (EqualsNoCase(entry->d_name, name)) {
      std::string candidate = JoinPath(folder, entry->d_name);
      // A matching entry that is not a regular file, such as a folder, is passed over and the scan
      // goes on.
      if (FileExists(candidate)) {
        found = candidate;
        break;
      }
    }
  }
  closedir(dir);
  return found;
}

namespace {

/// The file that a path names through its symbolic links; "" for links that loop.
std::string FollowLinks(const std::string& path) {
  std::string current = path;
  // The bound is what ends a cycle of links; a chain of 40 links or more also gives "".
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    // A missing file ends the walk too, so a dangling link yields the name it points to, which the
    // writers then create.
    if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
      return current;
    std::string target(PATH_MAX, '\0');
    ssize_t n = readlink(current.c_str(), target.data(), target.size());
    if (n <= 0)
      return current;
    target.resize(static_cast<size_t>(n));
    // A relative target counts from the link's own folder: "/etc/a" linking to "b" gives "/etc/b".
    current = IsRooted(target) ? target : JoinPath(DirName(current), target);
  }
  return "";
}

/// A new temporary file beside `path`, named after it; -1 when none can be made.
int TemporaryBeside(const std::string& path, std::string& temp) {
  std::string folder = DirName(path);
  // Sharing the target's folder lets the later rename replace it in one step. For "/tmp/x.txt" the
  // template is "/tmp/.x.txt.XXXXXX", and mkstemp overwrites the X's in place, so `temp` ends up
  // holding the real name.
  temp = (folder.empty() ? std::string(".") : folder) + "/." + BaseName(path) + ".XXXXXX";
  return mkstemp(temp.data());
}

/// Copies what is left to read of `in` to `out`; false, with errno telling why, when a read or
/// a write fails.
bool CopyContents(int in, int out) {
  std::vector<char> buffer(65536);
  for (;;) {
    ssize_t got = read(in, buffer.data(), buffer.size());
    if (got == 0)
      return true;
    if (got < 0)
      return false;
    // write may take fewer bytes than it was offered, so the loop goes on from where it stopped.
    for (ssize_t done = 0; done < got;) {
      ssize_t n = write(out, buffer.data() + done, static_cast<size_t>(got - done));
      if (n <= 0) {
        if (n == 0)
          errno = EIO;
        return false;
      }
      done += n;
    }
  }
}

/// Fills a new temporary file beside `path` with `fill`, then renames it over `path`; a failure
/// removes the temporary and leaves `path` as it was, with errno telling why.
template <class Fill> bool ReplaceFile(const std::string& path, mode_t mode, Fill fill) {
  std::string temp;
  int fd = TemporaryBeside(path, temp);
  if (fd < 0)
    return false;
  // mkstemp makes the file private to its owner, hence the fchmod, which also ignores the umask.
  // The fsync comes before the rename so that the name does not move to contents that have not
  // reached the disk.
  bool ok = fchmod(fd, mode) == 0 && fill(fd) && fsync(fd) == 0;
  // The error is saved now because close and unlink may overwrite errno.
  int error = ok ? 0 : (errno ? errno : EIO);
  // close can still report a failed write, which must stop the rename; an earlier error is kept in
  // preference to this one.
  if (close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok && rename(temp.c_str(), path.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    unlink(temp.c_str());
    errno = error;
  }
  return ok;
}

} // namespace

bool WriteFileAtomically(const std::string& name, const std::string& text) {
  // The new text replaces the file a link names, not the link, and keeps that file's rights.
  std::string path = FollowLinks(name);
  if (path.empty())
    return false;
  struct stat old;
  mode_t mode = stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
  return ReplaceFile(path, mode, [&](int fd) {
    for (size_t done = 0; done < text.size();) {
      ssize_t n = write(fd, text.data() + done, text.size() - done);
      if (n <= 0)
        return false;
      done += static_cast<size_t>(n);
    }
    return true;
  });
}

bool CopyFileNew(const std::string& from, const std::string& to) {
  int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0)
    return false;
  struct stat st;
  if (fstat(in, &st) != 0) {
    int error = errno;
    close(in);
    errno = error;
    return false;
  }
  // O_EXCL makes the creation itself the test that no file of that name exists.
  int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 0777);
  if (out < 0) {
    int error = errno;
    close(in);
    errno = error;
    return false;
  }
  bool ok = CopyContents(in, out);
  int error = ok ? 0 : (errno ? errno : EIO);
  if (close(out) != 0 && ok) {
    ok = false;
    error = errno;
  }
  close(in);
  // Only a target that this call created gets this far, since an existing one already made open
  // fail, so the unlink spares files that were there before.
  if (!ok) {
    unlink(to.c_str());
    errno = error;
  }
  return ok;
}

bool CopyFileReplacing(const std::string& from, const std::string& to) {
  int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0)
    return false;
  struct stat st;
  std::string path = FollowLinks(to);
  bool ok = fstat(in, &st) == 0 && !path.empty();
  // An empty path means that FollowLinks gave up; it sets no errno for that itself.
  if (path.empty())
    errno = ELOOP;
  // `in` stays open on the old file until the copy is complete, so copying a file onto itself
  // works.
  ok = ok && ReplaceFile(path, st.st_mode & 0777, [&](int fd) { return CopyContents(in, fd); });
  int error = errno;
  close(in);
  errno = error;
  return ok;
}

} // namespace plat
