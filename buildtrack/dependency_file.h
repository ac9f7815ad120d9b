// CDependencyFile, the in-memory document of one dependency file (.kxdep): provider, input and
// output records, switches and parameters, with the reader and writer of the text format.
#pragma once
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "buildtrack/dep_file_record.h"
#include "buildtrack/kv_pair.h"

class BUILDTRACK_API CDependencyFile : public CDependencyTool {
public:
  /// Kinds of section head.
  enum tSectionType {
    kGlobal = 0,
    kInputRecord = 1,  // a name that begins "Input_" (with regard to case)
    kOutputRecord = 2, // a name that begins "Output_"
    kSwitches = 3,
    kParameters = 4,
    kOther = 5,
  };

  CDependencyFile();
  /// A document for a path. With noRead false the file is read now (and read errors leave the
  /// constructor); with noRead true it starts empty and is written back to the path when it is
  /// destroyed with changes that no successful Write followed.
  CDependencyFile(const char* path, bool noRead);
  /// A copy starts empty: nothing in the system copies a document.
  CDependencyFile(const CDependencyFile&);
  CDependencyFile& operator=(const CDependencyFile&);
  ~CDependencyFile() override;

  /// Reads a file into the document: false (and the document unchanged) when the file cannot be
  /// opened or holds a Version this reader does not know; a malformed file raises
  /// CDependencyException and also leaves the document unchanged.
  virtual bool Read(const char* path);
  /// Writes the document to a path: false when the file cannot be created or a text holds a
  /// line break; a write that does not complete raises CDependencyException. The thread's last
  /// error tells the cause.
  virtual bool Write(const char* path);

  std::string GetFilename() const { return m_filename; }
  std::string GetProvider() const { return m_provider; }
  void SetProvider(const char* provider);

  int GetSwitchCount() const { return static_cast<int>(m_switches.size()); }
  int GetParameterCount() const { return static_cast<int>(m_parameters.size()); }
  int GetInfileCount() const { return static_cast<int>(m_inputs.size()); }
  int GetOutfileCount() const { return static_cast<int>(m_outputs.size()); }

  /// Copies of the entries; an index outside the list raises CDependencyException (code 7).
  CKVPair GetSwitch(int index) const;
  CKVPair GetParameter(int index) const;
  CDepFileRecord GetInfile(int index) const;
  CDepFileRecord GetOutfile(int index) const;

  /// Adds a record unless one with the same full path is there already.
  void AddInFile(const CDepFileRecord& record);
  void AddOutFile(const CDepFileRecord& record);
  /// Appends a switch; without append an earlier switch with the same key is removed first.
  /// A key that the file could not hold (empty, or with one of "=:[];#" or a line break in it)
  /// raises CDependencyException (code 8) and adds nothing.
  void AddSwitch(const CKVPair& pair, bool append);
  /// Sets a parameter: one with the same key is removed and the new one goes to the end. Keys
  /// are refused as by AddSwitch.
  void AddParameter(const CKVPair& pair);

  /// Whether a pair with that key is there (keys compared with regard to case); `out`, when
  /// given, receives the first one.
  bool IsSwitchAvailable(const std::string& key, CKVPair* out) const;
  bool IsSwitchAvailable(int key, CKVPair* out) const;
  bool IsParameterAvailable(const std::string& key, CKVPair* out) const;
  bool IsParameterAvailable(int key, CKVPair* out) const;

  void ClearSwitches();
  void ClearParameters();
  void ClearInFiles();
  void ClearOutFiles();

  /// A Read found and opened the file.
  bool ExistsAlready() const { return m_existsAlready; }

  /// The clock of the "Created" line (the current time unless set).
  void SetClock(std::function<std::time_t()> clock) { m_clock = std::move(clock); }

protected:
  static tSectionType IdentifySection(const std::string& name);
  /// Takes one line of the [Global] section; false for a Version this reader does not know.
  bool ReadGlobal(const std::string& line);

private:
  void ReadLines(buildtrack::CArchive& archive, bool& versionRejected);
  /// Reads the record of a head into the list; a head with no line before the next head or the
  /// end of the file holds none.
  void ReadRecord(buildtrack::CArchive& archive, std::vector<CDepFileRecord>& list);
  static void CheckKey(const CKVPair& pair);
  bool HoldsLineBreak(const std::string& path) const;
  void WriteText(buildtrack::CArchive& archive, const std::string& path) const;
  static void AddRecord(std::vector<CDepFileRecord>& list, const CDepFileRecord& record,
                        bool& modified);
  static void AddPair(std::vector<CKVPair>& list, const CKVPair& pair, bool append, bool& modified);
  static bool FindPair(const std::vector<CKVPair>& list, const std::string& key, CKVPair* out);

  std::string m_filename;            // the path of the last Read, Write or constructor
  std::vector<CKVPair> m_switches;   // in the order added
  std::vector<CKVPair> m_parameters; // in the order added; keys unique
  std::vector<CDepFileRecord> m_inputs;
  std::vector<CDepFileRecord> m_outputs;
  std::string m_provider;        // the program that wrote the file
  bool m_writeOnDestroy = false; // the noRead argument of the constructor
  bool m_modified = false;       // changed since the last successful Write
  bool m_existsAlready = false;  // a Read found and opened the file
  std::function<std::time_t()> m_clock;
};
