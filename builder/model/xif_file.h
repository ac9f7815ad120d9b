// CXifFile: the builder's model of an external interface file, read from the compiler's
// interface files (.bif, .bf2) or a micro server's .xif, completed by the build and written as
// the device's .xif.
#pragma once
#include <array>
#include <ctime>
#include <functional>
#include <string>

#include "builder/common/counted_list.h"
#include "builder/model/attribute.h"

class CBuilderConsole;
class CCodeGenerator;
class CPreferences;
class CStdTransceiver;
class CSymbolTable;
class CTextFile;

class CXifFile {
public:
  /// One file of the device's file directory as the interface file carries it.
  class CFileRecord {
  public:
    virtual ~CFileRecord();
    CAttribute<std::string> name;
    CAttribute<int> index; // 0 template file, 1 writeable value file, 2 read-only value file
    CAttribute<int> type;  // 1 value bytes, 2 template text
    ByteList bytes;
  };

  /// A row of numbers, its cells counted from 0.
  using Row = std::array<CAttribute<int>, 80>;
  static constexpr int kRowCells = 80;
  static constexpr int kRowCount = 5;

  /// An empty model: cells and texts unset, lists empty.
  explicit CXifFile(CBuilderConsole* console = nullptr);
  /// Reads the file at once; a failure has been reported and the model holds what was read.
  CXifFile(CBuilderConsole* console, const char* path, unsigned descriptionId);
  CXifFile(const CXifFile&) = default;
  CXifFile& operator=(const CXifFile&) = default;
  virtual ~CXifFile();

  bool Read(CBuilderConsole* console, const char* path, unsigned descriptionId);
  /// Writes the model as the device's external interface file; false, with the reason
  /// reported, when it cannot.
  bool Write(const char* path);
  /// Completes the .bif model for a Tarvo device from the preferences' stack configuration and
  /// takes over the .bf2's file records and value bytes.
  bool CreateForTarvo(const CXifFile& bf2, CPreferences* preferences, int nvCount,
                      int bindableTags);
  /// Completes the .bif model for a Brevik device from the micro server's interface file, the
  /// standard transceiver, the generator's communication parameters and the server's symbols,
  /// and takes over the .bf2's file records and value bytes. A model that is no .bif, and a
  /// server file that lacks a cell the merge copies, raise the builder's exception.
  bool Merge(CCodeGenerator* generator, const CXifFile& server, const CXifFile& bf2,
             CPreferences* preferences, CStdTransceiver* transceiver, int clockCode, int nvCount,
             CSymbolTable* symbols);
  /// Fills the .bif model of a Dorv device with its fixed values and the model's counts; the
  /// .bf2's file records come along with capability bit 0x1, its value bytes always.
  bool CreateForDorv(const CXifFile& bf2, CPreferences* preferences, int nvCount, int bindableTags,
                     unsigned capabilities);

  /// Row 1 to 5; any other number is refused with the builder's error.
  Row& GetRow(int row);
  const Row& GetRow(int row) const;

  /// Codes of a buffer count and a buffer size; a value not in its table gives 0.
  static int EncodeBufferCount(int count);
  static int EncodeBufferSize(int size);
  /// Sets the cells first to last of `destination` from the set cells of `source`.
  static void CopyCells(Row& destination, const Row& source, int first, int last);
  /// Sets the cell unless it was set explicitly.
  static void SetIfUnmodified(CAttribute<int>& cell, int value);
  /// Sets the cells from 0 on from the numbers of a text separated by blanks.
  static void SetRowValues(Row& row, const char* text);

  /// The time written into the header; the current time unless a test gives its own.
  void SetClock(std::function<std::time_t()> clock) { this->clock = std::move(clock); }

  CBuilderConsole* console = nullptr;
  std::string path;
  std::string description;      // names the kind of file in messages
  int lineCounter = 0;          // physical lines read so far
  bool isInterfaceFile = false; // the path holds ".bif" after its first character
  int major = 0;
  int minor = 0;
  int writtenMinor = 0; // the minor number the last Write put into the header
  CAttribute<std::string> programId;
  Row rows[kRowCount]; // rows[0] is row 1
  CAttribute<std::string> selfDoc;
  StringList body; // the lines between the self-documentation and the file records
  CountedList<CFileRecord> fileRecords;
  ByteList nvvalBytes;

private:
  bool Parse(const std::string& text);
  /// The next line of the text from `at` that is no comment, its leading white space gone.
  bool ReadLine(const std::string& text, size_t& at, std::string& line);
  bool SetRow(const std::string& line, int lineNumber, Row& row);
  static bool ParseNumber(const std::string& text, int& out);
  bool ParseVersion(const std::string& lower, bool& xifFormat);
  bool ParseFileHeader(CFileRecord& record, const std::string& line);
  void CommitFileRecord(CFileRecord& record);
  bool ParseValueLine(const std::string& line, ByteList& bytes);
  bool ParseQuotedText(const std::string& text, ByteList& bytes);
  bool ParseHexList(const std::string& text, ByteList& bytes);
  static void AppendValueBytes(unsigned value, ByteList& bytes);
  void WriteHeader(CTextFile& file);
  void WriteRow(CTextFile& file, const Row& row, int count);
  void WriteFileRecord(CTextFile& file, const CFileRecord& record);

  std::function<std::time_t()> clock;
};
