// CFilename: a path held as text that may contain path macros; it splits, joins, normalises,
// makes absolute or relative, searches and performs small file operations. Paths are POSIX
// paths ("/" separates, a leading "/" is the root); a "\" given in a text assignment is read
// as "/", so paths written with backslashes still load.
#pragma once
#include <cstdint>
#include <string>

#include "devdata/api.h"
#include "devdata/macro_string.h"

class DEVDATA_API CFilename : public CMacroString {
public:
  CFilename() = default;
  CFilename(const char* text) : CMacroString(text) {}
  CFilename(const std::string& text) : CMacroString(text) {}
  CFilename(const CFilename& other) : CMacroString(other) {}
  ~CFilename() override;
  /// Byte copy, not normalised.
  CFilename& operator=(const CFilename& other);
  /// The text normalised.
  CFilename& operator=(const char* text);
  CFilename& operator=(const std::string& text);

  // Classification.
  /// The text expanded (as it stands when the expansion fails) begins with "/".
  bool IsAbsolute() const;
  bool IsRelative() const { return !IsAbsolute(); }
  /// Rooted as written: begins with "/" (no expansion).
  int AbsPathName() const;
  /// Begins with "." or has a segment that begins with ".".
  int CurDirRelPathName() const;
  /// The first reference names a known macro whose value expands.
  bool IncludesMacro() const;
  char GetLastChar() const;

  // Parts of a path.
  CFilename GetRoot() const;
  CFilename GetDir() const;
  CFilename GetPath() const;
  CFilename GetNameExt() const;
  CFilename GetName() const;
  /// From the first "." of the last segment, upper-cased.
  CFilename GetExt() const;
  int GetSegmentCount() const;
  CFilename GetPathSegment(int index) const;
  /// Drops the last segment.
  CFilename& operator--();

  // Building paths.
  CFilename& operator+=(const CFilename& right);
  CFilename& operator+=(const std::string& right);
  CFilename& operator+=(const char* right);
  void Append(char c);
  void AppendSlash() { Append('/'); }
  void AppendName(const char* name);
  void AppendExt(const char* ext);

  // Absolute, relative and macro forms.
  /// The path made absolute against `baseFolder` (null: the current folder), expanded and
  /// normalised; false only when the current folder cannot be read.
  bool GetAbsolute(CFilename& out, const char* baseFolder) const;
  /// The path relative to `baseFolder` when it lies in, below or beside it, else its best
  /// macro form.
  bool GetRelative(CFilename& out, const char* baseFolder) const;
  /// The path with the longest macro value it contains replaced by the macro's name.
  bool GetBestFit(CFilename& out) const;
  /// The path relative to the longest item of a ";" list that begins it.
  CFilename GetRelativePathName(const char* searchPath) const;

  // Search.
  /// Looks for the path in `folder` (null: the path itself); `found` gets the absolute name.
  int FileExists(CFilename& found, const char* folder) const;
  /// Looks in the current folder, then in each item of a ";" list.
  int FindFile(CFilename& found, const char* searchPath) const;

  // Display.
  /// The path shortened with "..." to at most `maximum` bytes, or its name alone.
  std::string Smoosh(int maximum) const;
  /// There are no short names on this platform: the path itself when it exists, else "".
  std::string GetShortFileName() const;

  // File operations on the path as it stands (macros not expanded).
  bool FileExists() const;
  bool IsDirectory() const;
  /// No write permission at all, or the path does not exist.
  bool ReadOnly() const;
  int SetReadOnly(bool readOnly) const;
  /// 0 when there is no such file, 1 once deleted; throws CFileException when deletion fails.
  int Remove() const;
  uint32_t FileSize() const;
  int mkDir() const;
  int Touch() const;
  /// 0 on success (the path becomes the new name), else the file-exception cause.
  int Rename(const char* newName);
  /// Copies the file; 0 on success, 1 to 5 on failure, when an existing destination is left
  /// as it was.
  int CopyFileA(const char* destination) const;

protected:
  static bool IsAbsolute(const CMacroString& text);
  CFilename Prefix(const char* text) const;
  void Strip(const char* text);
  static CFilename Normalize(const char* text);
  void TryToFit(const std::string& path, int macro, CFilename& out, size_t& best) const;

private:
  void Join(const std::string& right);
};

DEVDATA_API CFilename operator+(const CFilename& left, const CFilename& right);
DEVDATA_API CFilename operator+(const CFilename& left, const std::string& right);
DEVDATA_API CFilename operator+(const CFilename& left, const char* right);
DEVDATA_API CFilename operator+(const char* left, const CFilename& right);
DEVDATA_API CFilename operator+(const std::string& left, const CFilename& right);

/// The item with that index (from 0) of a ";" list; "" when there is none or it is empty.
DEVDATA_API std::string GetSearchPathItem(const char* list, int index);
