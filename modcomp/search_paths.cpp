// Paths, the search paths of the compile, and output files written under temporary names.
#include "modcomp/search_paths.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "modcomp/state.h"
#include "platform/paths.h"

namespace {

char gFoundPath[kMaxPath]; // result of OpenOnSearchPath
char gDirPath[kMaxPath];   // result of AbsoluteDirOf

/// A copy in layer memory of `a` followed by `b`.
char* JoinInPool(const char* a, const char* b) {
  size_t la = strlen(a), lb = strlen(b);
  char* text = static_cast<char*>(MemAlloc(static_cast<uint32_t>(la + lb + 1)));
  memcpy(text, a, la);
  memcpy(text + la, b, lb + 1);
  return text;
}

/// Opens a regular file for reading. A folder, a FIFO or a device is no input file: it would
/// read as empty or without end. It is opened without waiting, which a FIFO would do, and
/// refused as a file that cannot be opened.
FILE* OpenRegularFile(const char* path, const char* mode) {
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
    return nullptr;
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    errno = ENOENT;
    return nullptr;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  FILE* f = fdopen(fd, mode);
  if (!f)
    close(fd);
  return f;
}

/// Opens a path exactly as given, else by a case-insensitive match of its file name; the path
/// that opened goes to `opened`.
FILE* OpenAnyCase(const std::string& path, const char* mode, std::string* opened, int* error) {
  if (FILE* f = OpenRegularFile(path.c_str(), mode)) {
    *opened = path;
    return f;
  }
  if (errno == EMFILE || errno == ENFILE)
    *error = errno;
  std::string found = plat::FindFileAnyCase(path);
  if (found.empty() || found == path)
    return nullptr;
  FILE* f = OpenRegularFile(found.c_str(), mode);
  if (!f && (errno == EMFILE || errno == ENFILE))
    *error = errno;
  if (f)
    *opened = found;
  return f;
}

void FreeSlotNames(OutputFile* slot) {
  free(slot->path);
  free(slot->tempPath);
  *slot = OutputFile{};
}

} // namespace

void NormaliseSlashes(char* text) {
  for (; text && *text; ++text)
    if (*text == '\\')
      *text = '/';
}

const char* BaseNameOf(const char* path) {
  const char* base = path;
  for (const char* p = path; *p; ++p)
    if (*p == '/' || *p == '\\')
      base = p + 1;
  return base;
}

bool IsRootedName(const char* name) {
  return name[0] == '/' || name[0] == '\\';
}

char* FullPathOf(const char* path, char* out) {
  std::string result;
  if (!IsRootedName(path)) {
    char cwd[kMaxPath];
    if (!getcwd(cwd, sizeof cwd))
      return nullptr;
    result = cwd;
  }
  // Append the components one by one; "" and "." are skipped, ".." removes the last one.
  const char* p = path;
  while (*p) {
    while (*p == '/' || *p == '\\')
      ++p;
    const char* start = p;
    while (*p && *p != '/' && *p != '\\')
      ++p;
    std::string part(start, p);
    if (part.empty() || part == ".")
      continue;
    if (part == "..") {
      size_t cut = result.find_last_of('/');
      if (result.empty() || cut == std::string::npos)
        return nullptr;
      result.erase(cut);
      continue;
    }
    if (result.empty() || result.back() != '/')
      result += '/';
    result += part;
  }
  if (result.empty())
    result = "/";
  if (result.size() >= kMaxPath)
    return nullptr;
  memcpy(out, result.c_str(), result.size() + 1);
  return out;
}

const char* AbsoluteDirOf(const char* path) {
  char full[kMaxPath];
  if (!FullPathOf(path, full))
    return nullptr;
  char* cut = strrchr(full, '/');
  cut[1] = 0;
  memcpy(gDirPath, full, strlen(full) + 1);
  return gDirPath;
}

void InitSearchPaths(const char* root) {
  SearchPathState& s = gState.search;
  s = SearchPathState{};
  if (!root) {
    s.messageDir = PoolStrDup("/");
    s.typeLibDir = PoolStrDup("/");
    AddIncludeDir("/");
    return;
  }
  char* base = JoinInPool(root, "/");
  NormaliseSlashes(base);
  size_t length = strlen(base);
  if (length > 1 && base[length - 2] == '/')
    base[length - 1] = 0;
  // The installation's folder names, as its path macros name them too.
  char* include = JoinInPool(base, "KestrixC/Include");
  AddIncludeDir(include);
  MemFreeT(&include);
  s.messageDir = JoinInPool(base, "KestrixC/str/");
  s.typeLibDir = JoinInPool(base, "Types/");
  MemFreeT(&base);
}

bool AddIncludeDir(const char* folder) {
  SearchPathState& s = gState.search;
  if (s.includeCount >= kMaxIncludeDirs) {
    ReportMessage(MSG_SEVERE, 42, nullptr);
    return false;
  }
  size_t length = strlen(folder);
  char* copy = static_cast<char*>(MemAlloc(static_cast<uint32_t>(length + 2)));
  memcpy(copy, folder, length + 1);
  NormaliseSlashes(copy);
  while (length > 0 && copy[length - 1] == ' ')
    copy[--length] = 0;
  if (length == 0 || copy[length - 1] != '/') {
    copy[length] = '/';
    copy[length + 1] = 0;
  }
  s.includeDirs[s.includeCount++] = copy;
  return true;
}

void FreeSearchPaths() {
  SearchPathState& s = gState.search;
  for (int i = 0; i < s.includeCount; ++i)
    MemFreeT(&s.includeDirs[i]);
  MemFreeT(&s.messageDir);
  MemFreeT(&s.typeLibDir);
  s = SearchPathState{};
  FreeInputFiles();
}

const char* OpenOnSearchPath(const char* name, int type, bool text, FILE** out) {
  const SearchPathState& s = gState.search;
  std::string written = plat::ToPosixPath(name);
  // The locations of this search type, in order.
  std::string places[kMaxIncludeDirs + 2];
  int count = 0;
  bool asWritten =
      (type <= SEARCH_QUOTED && (gState.session.options[OPT_IGNORECWD] || type == SEARCH_MODEL)) ||
      (type <= SEARCH_QUOTED && IsRootedName(written.c_str()));
  if (asWritten)
    places[count++] = written;
  if (!IsRootedName(written.c_str())) {
    if (type == SEARCH_GENERAL || type == SEARCH_QUOTED)
      for (int i = 1; i < s.includeCount; ++i)
        places[count++] = std::string(s.includeDirs[i]) + written;
    if ((type == SEARCH_GENERAL || type == SEARCH_MODEL || type == SEARCH_SYSTEM) &&
        s.includeCount > 0)
      places[count++] = std::string(s.includeDirs[0]) + written;
    if (type == SEARCH_MESSAGE && s.messageDir)
      places[count++] = std::string(s.messageDir) + written;
    if (type == SEARCH_TYPELIB && s.typeLibDir)
      places[count++] = std::string(s.typeLibDir) + written;
  }
  bool binaryLast = !text && type != SEARCH_QUOTED;
  int error = 0;
  for (int i = 0; i < count; ++i) {
    if (places[i].size() >= kMaxPath)
      continue;
    std::string opened;
    FILE* f = OpenAnyCase(places[i], binaryLast && i == count - 1 ? "rb" : "r", &opened, &error);
    if (!f)
      continue;
    const char* dir = AbsoluteDirOf(opened.c_str());
    std::string full = dir ? std::string(dir) + BaseNameOf(opened.c_str()) : std::string();
    if (full.empty() || full.size() >= kMaxPath) {
      fclose(f);
      continue;
    }
    memcpy(gFoundPath, full.c_str(), full.size() + 1);
    if (out)
      *out = f;
    else
      fclose(f);
    return gFoundPath;
  }
  if (error)
    ReportMessage(MSG_SEVERE, 45, nullptr);
  return nullptr;
}

bool OpenOutputFile(OutputFile* slot, const char* path, bool text) {
  DiscardOutputFile(slot);
  std::string temp = std::string(path) + ".tmpXXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0)
    return false;
  mode_t mask = umask(0); // the final file gets the permissions a plain create would give
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  FILE* f = fdopen(fd, text ? "w" : "wb");
  if (!f) {
    close(fd);
    unlink(temp.c_str());
    return false;
  }
  slot->fp = f;
  slot->path = strdup(path);
  slot->tempPath = strdup(temp.c_str());
  slot->commit = false;
  return true;
}

namespace {

/// Puts the finished file in place of an earlier one atomically. Exchanging the two names and
/// then removing the old text spares the wait that replacing a file by a rename costs on a
/// file system that writes the new file's data out first (several milliseconds a file); a
/// first output, anything but a plain file in the way, or a file system without the exchange
/// takes the plain rename.
bool ReplaceFile(const char* temp, const char* path) {
  struct stat existing;
  if (lstat(path, &existing) == 0 && S_ISREG(existing.st_mode) &&
      renameat2(AT_FDCWD, temp, AT_FDCWD, path, RENAME_EXCHANGE) == 0) {
    unlink(temp);
    return true;
  }
  return rename(temp, path) == 0;
}

} // namespace

void CloseOutputFile(int writeResult, OutputFile* slot) {
  if (!slot->fp)
    return;
  bool sound = writeResult != -1 && !ferror(slot->fp);
  if (fclose(slot->fp) != 0)
    sound = false;
  slot->fp = nullptr;
  if (sound && slot->commit && !ReplaceFile(slot->tempPath, slot->path))
    sound = false;
  if (!sound || !slot->commit)
    unlink(slot->tempPath);
  FreeSlotNames(slot);
  if (!sound)
    ReportMessage(MSG_SEVERE, 238, nullptr);
}

void DiscardOutputFile(OutputFile* slot) {
  if (slot->fp) {
    fclose(slot->fp);
    unlink(slot->tempPath);
  }
  FreeSlotNames(slot);
}
