// CFilename: path parts, joins, normalisation, absolute and relative forms, search and file
// operations on POSIX paths.
#include "devdata/filename.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "devdata/detail/helpers.h"
#include "platform/exception.h"
#include "platform/paths.h"
#include "platform/strings.h"

namespace {

/// The text expanded at depth 10, or the text itself when the expansion fails.
std::string Expanded(const CMacroString& text) {
  std::string out;
  return text.Explode(out, 10) ? out : std::string(text);
}

bool BeginsWith(const std::string& text, const std::string& prefix) {
  // A prefix longer than the text compares unequal, and an empty prefix matches every text.
  return text.compare(0, prefix.size(), prefix) == 0;
}

/// The current folder, or false when it cannot be read.
bool CurrentFolder(std::string& out) {
  out = plat::CurrentFolder();
  return !out.empty();
}

} // namespace

CFilename::~CFilename() = default;

CFilename& CFilename::operator=(const CFilename& other) {
  // Copies the text as it stands, whereas the assignments from plain text below normalise it.
  CMBString::operator=(other);
  return *this;
}

CFilename& CFilename::operator=(const char* text) {
  // Normalize builds a separate string first, so the argument may point into this object's own
  // buffer. GetAbsolute and GetRelative rely on that when they assign `out.c_str()` to `out`.
  CMBString::operator=(Normalize(text));
  return *this;
}

CFilename& CFilename::operator=(const std::string& text) {
  return operator=(text.c_str());
}

// ---- Classification

bool CFilename::IsAbsolute(const CMacroString& text) {
  // Macros are expanded first, so a text that begins with a macro is absolute when the macro's
  // value starts with '/'. AbsPathName, in contrast, looks at the text unexpanded.
  std::string t = Expanded(text);
  return !t.empty() && t[0] == '/';
}

bool CFilename::IsAbsolute() const {
  return IsAbsolute(*this);
}

int CFilename::AbsPathName() const {
  return !empty() && front() == '/';
}

int CFilename::CurDirRelPathName() const {
  // Any leading dot counts, so ".profile" qualifies just as "./a" and "../a" do, and so does a
  // segment that begins with a dot further in. FindFile does not try the search path for such
  // names.
  return (!empty() && front() == '.') || find("/.") != npos;
}

// Tests the text between the first two '$' signs, both included; later pairs are not tried.
bool CFilename::IncludesMacro() const {
  size_t first = find('$');
  if (first == npos)
    return false;
  size_t second = find('$', first + 1);
  if (second == npos)
    return false;
  std::string value;
  return GetValue(substr(first, second - first + 1).c_str(), value, 10);
}

char CFilename::GetLastChar() const {
  return empty() ? '\0' : back();
}

// ---- Parts

CFilename CFilename::GetRoot() const {
  return CFilename("/");
}

CFilename CFilename::GetDir() const {
  // Without a slash the whole text is returned, where GetPath returns an empty name. For "/a" this
  // yields an empty folder and GetPath yields "/".
  size_t last = rfind('/');
  return Normalize(last == npos ? c_str() : substr(0, last).c_str());
}

CFilename CFilename::GetPath() const {
  size_t last = rfind('/');
  if (last == npos)
    return CFilename("");
  std::string path = substr(0, last);
  if (path.empty())
    path = "/";
  return Normalize(path.c_str());
}

CFilename CFilename::GetNameExt() const {
  size_t last = rfind('/');
  return Normalize(last == npos ? c_str() : substr(last + 1).c_str());
}

CFilename CFilename::GetName() const {
  std::string name = GetNameExt();
  // Cuts at the first dot, so "a.tar.gz" gives "a". A name that begins with a dot is kept whole.
  size_t dot = name.find('.');
  if (dot != npos && dot != 0)
    name.resize(dot);
  return Normalize(name.c_str());
}

CFilename CFilename::GetExt() const {
  size_t last = rfind('/');
  // The search runs from the last slash so that dots in folder names do not count. The result
  // keeps its dot, starts at the first one and is in upper case: "a.tar.gz" gives ".TAR.GZ".
  size_t dot = find('.', last == npos ? 0 : last);
  if (dot == npos)
    return CFilename("");
  return CFilename(plat::ToUpper(Normalize(substr(dot).c_str())).c_str());
}

// Counts the slashes that end a segment, plus a last segment without one. In "/a/b" the leading
// slash adds nothing, the second gives 1 and the remaining "b" makes 2; "a/b/" is also 2.
int CFilename::GetSegmentCount() const {
  int count = 0;
  size_t start = 0;
  for (size_t i = 0; i < size(); ++i) {
    if ((*this)[i] != '/')
      continue;
    if (i != 0)
      ++count;
    start = i + 1;
  }
  return start < size() ? count + 1 : count;
}

// Returns the path up to and including the segment, not the segment alone. "/a/b/c" with index 0
// has 3 segments, so two are dropped and "/a" remains. A negative index acts as 0, and one past
// the end returns the whole path.
CFilename CFilename::GetPathSegment(int index) const {
  if (index < 0)
    index = 0;
  CFilename copy(*this);
  for (int n = GetSegmentCount() - index - 1; n > 0; --n)
    --copy;
  return copy;
}

CFilename& CFilename::operator--() {
  // Trailing slashes go first, or "a/b/" would lose just its slash and not the segment "b".
  while (!empty() && back() == '/')
    pop_back();
  size_t last = rfind('/');
  if (last != npos)
    CMBString::operator=(Normalize(last == 0 ? "/" : substr(0, last).c_str()));
  return *this;
}

// ---- Building

void CFilename::Join(const std::string& right) {
  if (empty()) {
    std::string::assign(right);
    return;
  }
  if (right.empty())
    return;
  // A text that begins with a dot or a blank continues the name and gets no slash: "a" and ".txt"
  // give "a.txt".
  if (right[0] == ' ' || right[0] == '.') {
    std::string::append(right);
    return;
  }
  // Append adds no second slash and the right side loses its leading one, so "a/" and "/b" give
  // "a/b".
  Append('/');
  std::string::append(right[0] == '/' ? right.substr(1) : right);
}

CFilename& CFilename::operator+=(const CFilename& right) {
  Join(right);
  return *this;
}

CFilename& CFilename::operator+=(const std::string& right) {
  Join(right);
  return *this;
}

CFilename& CFilename::operator+=(const char* right) {
  Join(right ? right : "");
  return *this;
}

CFilename operator+(const CFilename& left, const CFilename& right) {
  CFilename out(left);
  out += right;
  return out;
}

CFilename operator+(const CFilename& left, const std::string& right) {
  CFilename out(left);
  out += right;
  return out;
}

CFilename operator+(const CFilename& left, const char* right) {
  CFilename out(left);
  out += right;
  return out;
}

CFilename operator+(const char* left, const CFilename& right) {
  CFilename out(left);
  out += right;
  return out;
}

CFilename operator+(const std::string& left, const CFilename& right) {
  CFilename out(left);
  out += right;
  return out;
}

void CFilename::Append(char c) {
  auto separator = [](char x) { return x == '/' || x == '.'; };
  // A slash or dot is dropped when the text already ends in either of them. Join, AppendName and
  // AppendExt call this without checking the end themselves.
  if (!empty() && separator(c) && separator(back()))
    return;
  push_back(c);
}

void CFilename::AppendName(const char* name) {
  std::string text = name ? name : "";
  size_t last = text.rfind('/');
  if (last != npos)
    text = text.substr(last + 1);
  // The slash is added before Join because Join would attach a name with a leading dot directly:
  // "a" and ".b" must give "a/.b". An empty name leaves the trailing slash.
  if (!empty())
    Append('/');
  Join(text);
}

void CFilename::AppendExt(const char* ext) {
  size_t last = rfind('/');
  // Starts after the last slash so that a dot in a folder name is not taken for the extension.
  // Everything from the first dot is replaced: "/a/b.c.d" with "x" becomes "/a/b.x".
  size_t dot = find('.', last == npos ? 0 : last + 1);
  if (dot != npos && dot != 0)
    CMBString::operator=(Normalize(substr(0, dot).c_str()));
  std::string text = ext ? ext : "";
  // An empty or null extension just removes the present one.
  if (text.empty())
    return;
  Append('.');
  Join(text[0] == '.' ? text.substr(1) : text);
}

CFilename CFilename::Prefix(const char* text) const {
  std::string front = text ? text : "";
  if (empty())
    return CFilename(front.c_str());
  std::string rest = *this;
  // Exactly one slash must stand at the seam: "/a/" before "/b" and "/a" before "b" both give
  // "/a/b".
  bool frontSlash = !front.empty() && front.back() == '/';
  bool restSlash = rest[0] == '/';
  if (frontSlash && restSlash)
    rest.erase(0, 1);
  else if (!frontSlash && !restSlash)
    front += '/';
  CFilename out;
  // The qualified assign stores the text without normalising it, which this class's own assignment
  // from text would do.
  out.std::string::assign(front + rest);
  return out;
}

void CFilename::Strip(const char* text) {
  // Compares characters, not segments: stripping "/a" from "/ab" leaves "b".
  if (text && *text && BeginsWith(*this, text))
    erase(0, std::strlen(text));
}

CFilename CFilename::Normalize(const char* text) {
  std::string s = plat::ToPosixPath(text ? text : "");
  // "dir/../" cancels, but only where a folder stands before the "..".
  for (;;) {
    // Each pass removes one folder and the "../" after it: in "a/b/../c" the part before is "a/b",
    // which is cut to "a", giving "a/c". A folder with no slash before it is not cancelled, so
    // "a/../b" stays and the loop ends there.
    size_t up = s.find("../");
    if (up == npos || up == 0)
      break;
    std::string before = s.substr(0, up);
    if (!before.empty() && before.back() == '/')
      before.pop_back();
    size_t slash = before.rfind('/');
    if (slash == npos)
      break;
    std::string rest = s.substr(up + 3);
    s = slash == 0 ? "/" + rest : before.substr(0, slash) + "/" + rest;
  }
  // A "./" segment goes unless it leads the path; "../" stays.
  std::string t;
  for (size_t i = 0; i < s.size();) {
    if (s.compare(i, 3, "../") == 0) {
      t += "../";
      i += 3;
    } else if (i > 0 && s[i - 1] == '/' && s.compare(i, 2, "./") == 0) {
      // Drops the two characters, so "/a/./b" becomes "/a/b".
      i += 2;
    } else {
      t += s[i++];
    }
  }
  // Doubled slashes collapse, except that a doubled pair at the start (a share path) ends this.
  for (;;) {
    size_t pair = t.find("//");
    if (pair == npos || pair == 0)
      break;
    t.erase(pair, 1);
  }
  CFilename out;
  // Must bypass this class's assignment from text, which calls Normalize and would recurse without
  // end.
  out.std::string::assign(t);
  return out;
}

// ---- Absolute, relative and macro forms

bool CFilename::GetAbsolute(CFilename& out, const char* baseFolder) const {
  CFilename copy(*this);
  std::string base = baseFolder ? baseFolder : "";
  if (BeginsWith(copy, "./"))
    copy.erase(0, 2);
  if (BeginsWith(base, "./"))
    base.erase(0, 2);
  bool result = false;
  std::string expanded;
  bool ok = copy.Explode(expanded, 10);
  copy.std::string::assign(expanded);
  if (ok && IsAbsolute(copy)) {
    out = copy.c_str();
    return true;
  }
  if (!copy.empty() && !base.empty() && copy[0] != '/') {
    CFilename whole = copy.Prefix(base.c_str());
    std::string full;
    // The base is used if the joined path expands to one that starts with '/'. Otherwise the
    // current folder serves below, and the base plays no part in the result.
    if (whole.Explode(full, 10) && !full.empty() && full[0] == '/') {
      out.std::string::assign(full);
      result = true;
    }
  }
  if (copy.size() > 1 && copy[0] == '/' && copy[1] != '/') {
    out.std::string::assign(copy);
    result = true;
  } else if (copy.empty()) {
    // An empty path stands for the base folder itself, which is returned even when it is relative.
    out = base.c_str();
    return true;
  } else if (!result) {
    std::string cwd;
    if (!CurrentFolder(cwd))
      return false;
    out = copy.Prefix(cwd.c_str());
    result = true;
  }
  // The raw assigns above skip normalisation; assigning the text to itself applies it.
  out = out.c_str();
  return result;
}

bool CFilename::GetRelative(CFilename& out, const char* baseFolder) const {
  // A path that starts with a macro sign is kept in that form.
  if (!empty() && front() == '$') {
    out = c_str();
    return true;
  }
  std::string path = Expanded(*this);
  std::string base = Expanded(CMacroString(baseFolder ? baseFolder : ""));
  // The tests below add one slash of their own, so the base must not end in one.
  while (base.size() > 1 && base.back() == '/')
    base.pop_back();
  // Sets the default result, a macro form of the path. It stands unless the path lies below the
  // base or the base's parent.
  GetBestFit(out);
  if (!base.empty() && base != path) {
    // The added slash keeps "/a/bc" from counting as below "/a/b".
    if (BeginsWith(path, base + "/")) {
      out.std::string::assign(path.substr(base.size() + 1));
    } else {
      size_t slash = base.rfind('/');
      if (slash != npos && slash != 0) {
        std::string parent = base.substr(0, slash);
        // Goes up one level at most: from base "/a/b", the path "/a/c/d" becomes "../c/d".
        if (BeginsWith(path, parent + "/"))
          out.std::string::assign("../" + path.substr(parent.size() + 1));
      }
    }
  }
  out = out.c_str();
  return true;
}

void CFilename::TryToFit(const std::string& path, int macro, CFilename& out, size_t& best) const {
  CMacroString value(GetMacroValue(macro));
  std::string expanded;
  // `best` holds the longest value length so far. It starts at 0, which also rules out empty
  // values, and on a tie the earlier macro stays.
  if (!value.Explode(expanded, 10) || expanded.size() <= best)
    return;
  // The value may stand anywhere in the path; its first occurrence is replaced by the macro's
  // name.
  size_t at = path.find(expanded);
  if (at == npos)
    return;
  out.std::string::assign(path.substr(0, at) + GetMacroName(macro) +
                          path.substr(at + expanded.size()));
  best = expanded.size();
}

bool CFilename::GetBestFit(CFilename& out) const {
  // Each macro is tried against this copy of the original path, so at most one is substituted, and
  // `out` may be this object.
  std::string path = *this;
  out.std::string::assign(path);
  size_t best = 0;
  for (int i = 0; i < GetMacroCount(); ++i)
    TryToFit(path, i, out, best);
  return true;
}

CFilename CFilename::GetRelativePathName(const char* searchPath) const {
  size_t best = 0;
  std::string result;
  for (int i = 0;; ++i) {
    std::string item = GetSearchPathItem(searchPath, i);
    if (item.empty())
      break;
    // The longest matching folder wins: "/a/b/c" with the list "/a;/a/b" gives "c". The size test
    // comes first so that the character after the folder exists, and that character must be a
    // slash, so an item "/a/" does not match "/a/b".
    if (item.size() < size() && item.size() > best && BeginsWith(*this, item) &&
        (*this)[item.size()] == '/') {
      best = item.size();
      result = substr(item.size() + 1);
    }
  }
  return best ? Normalize(result.c_str()) : CFilename(*this);
}

// Items are separated by ';' and counted from 0. An index past the end gives an empty text, just
// as an empty item does, so callers that stop at the first empty text ignore whatever follows
// ";;".
std::string GetSearchPathItem(const char* list, int index) {
  std::string text = list ? list : "";
  size_t start = 0;
  for (int i = 0; i < index; ++i) {
    size_t semi = text.find(';', start);
    if (semi == std::string::npos)
      return {};
    start = semi + 1;
  }
  size_t end = text.find(';', start);
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// ---- Search

int CFilename::FileExists(CFilename& found, const char* folder) const {
  // A null folder tests this path itself. An empty folder is not the same: it becomes the current
  // folder, to which this name is joined.
  std::string name = folder ? std::string(folder) : std::string(*this);
  if (name.empty() || name[0] != '/') {
    std::string cwd;
    if (!CurrentFolder(cwd))
      return 0;
    name = plat::JoinPath(cwd, name);
  }
  if (folder) {
    CFilename joined(name.c_str());
    joined += *this;
    name = joined;
  }
  struct stat st;
  if (stat(name.c_str(), &st) != 0)
    return 0;
  // `found` is written on success alone, so a failed try in FindFile leaves it unchanged.
  found = plat::AbsolutePath(name).c_str();
  return 1;
}

int CFilename::FindFile(CFilename& found, const char* searchPath) const {
  if (AbsPathName() || CurDirRelPathName())
    return FileExists(found, nullptr);
  // The current folder comes before the search path, and the first hit wins.
  if (FileExists(found, ""))
    return 1;
  for (int i = 0;; ++i) {
    std::string item = GetSearchPathItem(searchPath, i);
    if (item.empty())
      return 0;
    if (FileExists(found, Normalize(item.c_str()).c_str()))
      return 1;
  }
}

// ---- Display

std::string CFilename::Smoosh(int maximum) const {
  std::string path = *this;
  std::string lead = !path.empty() && path[0] == '/' ? "/" : "";
  while (static_cast<int>(path.size()) > maximum) {
    std::string rest = path.substr(lead.size());
    // Steps past the dots of an earlier pass so that the next real folder is dropped. With a
    // maximum of 12, "/aaaa/bbbb/c.d" (14) becomes "/.../bbbb/c.d" (13) and then "/.../c.d" (8).
    size_t from = BeginsWith(rest, ".../") ? 4 : 0;
    size_t slash = rest.find('/', from);
    // No folder is left to drop, so the bare name is returned even if it is longer than the
    // maximum.
    if (slash == std::string::npos)
      return GetNameExt();
    path = lead + ".../" + rest.substr(slash + 1);
  }
  return path;
}

std::string CFilename::GetShortFileName() const {
  return FileExists() ? std::string(*this) : "";
}

// ---- File operations

bool CFilename::FileExists() const {
  return devdata_detail::PathExists(c_str());
}

bool CFilename::IsDirectory() const {
  struct stat st;
  return *this == "/" || (stat(c_str(), &st) == 0 && S_ISDIR(st.st_mode));
}

bool CFilename::ReadOnly() const {
  struct stat st;
  // A file that cannot be examined counts as read-only.
  if (stat(c_str(), &st) != 0)
    return true;
  // Looks at the permission bits alone: one write bit for anybody makes the file writable here,
  // whether or not this process may write to it.
  return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

int CFilename::SetReadOnly(bool readOnly) const {
  struct stat st;
  if (stat(c_str(), &st) != 0)
    return 0;
  // Setting clears the write bits of owner, group and others, but clearing restores the owner's
  // alone, so the two calls do not undo each other exactly.
  mode_t mode = readOnly ? (st.st_mode & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH))
                         : (st.st_mode | S_IWUSR);
  return chmod(c_str(), mode & 07777) == 0;
}

int CFilename::Remove() const {
  struct stat st;
  // lstat looks at a link itself, so a link whose target is gone can still be removed. The result
  // is 0 when nothing is there, and a failed removal throws.
  if (lstat(c_str(), &st) != 0)
    return 0;
  SetReadOnly(false);
  if (unlink(c_str()) != 0)
    throw CFileException(CFileException::ErrnoToCause(errno), errno, *this);
  return 1;
}

uint32_t CFilename::FileSize() const {
  struct stat st;
  // A result of 0 can mean an empty file or one that cannot be examined.
  if (stat(c_str(), &st) != 0)
    return 0;
  return static_cast<uint32_t>(st.st_size);
}

int CFilename::mkDir() const {
  std::string path = *this;
  while (path.size() > 1 && path.back() == '/')
    path.pop_back();
  struct stat st;
  // Returns 0 for a folder that already exists and 1 when something else has the name; otherwise
  // mkdir's own result, 0 or -1. Parent folders are not created.
  if (stat(path.c_str(), &st) == 0)
    return S_ISDIR(st.st_mode) ? 0 : 1;
  return mkdir(path.c_str(), 0777);
}

int CFilename::Touch() const {
  // Null times mean the present moment. A missing file is not created, and a failure is not
  // reported.
  utimensat(AT_FDCWD, c_str(), nullptr, 0);
  return 0;
}

int CFilename::Rename(const char* newName) {
  // Returns the cause of a failure, and then this object keeps its old name; on success it takes
  // the new name, normalised.
  if (!newName || std::rename(c_str(), newName) != 0)
    return CFileException::ErrnoToCause(newName ? errno : ENOENT);
  *this = newName;
  return 0;
}

int CFilename::CopyFileA(const char* destination) const {
  // The copy goes to a temporary file beside the destination, which replaces the destination
  // only once the whole file is written: a failed copy never harms an existing file.
  std::vector<char> buffer;
  // Halves the request from 8192 down to 512 bytes while memory is short; code 1 means that even
  // the smallest failed.
  for (size_t size = 8192; size >= 512 && buffer.empty(); size /= 2) {
    try {
      buffer.resize(size);
    } catch (const std::bad_alloc&) {
    }
  }
  if (buffer.empty())
    return 1;
  int in = open(c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0)
    return 2;
  struct stat st;
  if (fstat(in, &st) != 0 || !destination) {
    close(in);
    return 2;
  }
  std::string target = destination;
  std::string folder = plat::DirName(target);
  // The temporary file must be in the destination's folder because rename cannot cross file
  // systems. For "/a/b.c" the pattern is "/a/.b.c.XXXXXX", and mkstemp writes the actual name into
  // `temp`.
  std::string temp =
      (folder.empty() ? std::string(".") : folder) + "/." + plat::BaseName(target) + ".XXXXXX";
  int out = mkstemp(temp.data());
  if (out < 0) {
    close(in);
    return 3;
  }
  int result = 0;
  // Copies the size measured at the start, so data appended to the source meanwhile is left out. A
  // source that ends early gives code 4.
  for (off_t left = st.st_size; left > 0;) {
    size_t want = static_cast<size_t>(std::min<off_t>(left, static_cast<off_t>(buffer.size())));
    ssize_t got = read(in, buffer.data(), want);
    if (got < 0) {
      result = 5;
      break;
    }
    if (got == 0) {
      result = 4;
      break;
    }
    if (static_cast<size_t>(got) < want)
      result = 4;
    // write may take fewer bytes than asked, so the rest is offered again.
    for (ssize_t done = 0; done < got;) {
      ssize_t n = write(out, buffer.data() + done, static_cast<size_t>(got - done));
      if (n <= 0) {
        result = 5;
        break;
      }
      done += n;
    }
    // The break above leaves just the inner loop; this one ends the copy.
    if (result == 5)
      break;
    left -= got;
  }
  close(in);
  // mkstemp creates the file for its owner alone, so the source's permissions are set here. An
  // earlier error code is kept.
  if (fchmod(out, st.st_mode & 07777) != 0 && result == 0)
    result = 5;
  // Set after the last write, since writing would change the modification time again.
  struct timespec times[2] = {st.st_atim, st.st_mtim};
  futimens(out, times);
  // close can report a write error that was delayed until now, so it is checked before the
  // destination is replaced.
  if (close(out) != 0 && result == 0)
    result = 5;
  if (result == 0 && std::rename(temp.c_str(), target.c_str()) != 0)
    result = 3;
  // Also covers a failed rename, so no temporary file is left behind.
  if (result != 0)
    unlink(temp.c_str());
  return result;
}
