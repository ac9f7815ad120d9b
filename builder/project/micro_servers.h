// The records of the micro-server database: micro servers, their firmware image pattern,
// transceivers, clock rates and clock multipliers, each level a list with a default element.
#pragma once
#include <list>
#include <pugixml.hpp>
#include <string>

#include "builder/project/kaw_exception.h"

class CClock;
class CClockingScheme;
class CKestrixModel4;
class CTransceiver3;

namespace MicroServerDb {

struct ListSchema;

/// The whole text as an unsigned number in C notation into `out`; with `second`, a "." and a
/// second such number may follow, which goes there. A text that does not convert appends the
/// conversion message naming `name` to `errors`.
bool ParseUnsigned(const char* text, const char* name, int& out, int* second, std::string& errors);
/// The whole text as a floating-point number; as above otherwise.
bool ParseDouble(const char* text, const char* name, double& out, std::string& errors);
/// Appends a message to a list of messages, one a line.
void AppendError(std::string& errors, const std::string& message);
/// Equal when white space is left out of both and letters are compared in lower case; false
/// when either is null.
bool EqualsIgnoringCaseAndSpace(const char* a, const char* b);

/// Base of every record: records compare by their key text, case-sensitively.
class CInstance {
public:
  virtual ~CInstance();
  bool operator==(const CInstance& other) const { return Key() == other.Key(); }
  bool operator<(const CInstance& other) const { return Key() < other.Key(); }

protected:
  virtual const std::string& Key() const = 0;
};

/// A list of records with a default element. Loading only appends; a copy copies the list,
/// the default and the flag as they are unless the list class says otherwise.
template <class Record> class CRecordList {
public:
  using List = std::list<Record>;
  using iterator = typename List::iterator;
  using const_iterator = typename List::const_iterator;

  iterator begin() { return list.begin(); }
  iterator end() { return list.end(); }
  const_iterator begin() const { return list.begin(); }
  const_iterator end() const { return list.end(); }
  size_t size() const { return list.size(); }
  bool empty() const { return list.empty(); }
  void Append(const Record& record) { list.push_back(record); }
  bool HasDefault() const { return hasDefault; }
  /// Copies the record into the default unless a default is set and `force` is false.
  void SetDefault(const Record& record, bool force) {
    if (!force && hasDefault)
      return;
    defaultRecord = record;
    hasDefault = true;
  }

protected:
  /// The default; throws the builders' exception naming the collection when none is set.
  const Record& DefaultOrThrow(const char* collection) const;
  /// The default becomes a copy of the first element whose key equals the current default's,
  /// or a fresh record without the flag when there is none.
  void RederiveDefault();
  /// Appends a record for every child element the schema names, sorts the list when all
  /// loaded and loads the default in place.
  template <class Less>
  bool LoadList(pugi::xml_node node, const ListSchema& schema, Less less, std::string& errors);

  List list;
  Record defaultRecord;
  bool hasDefault = false;
};

class CClockRate;

class CImage : public CInstance {
public:
  CImage() = default;
  CImage(std::string pattern, std::string placeholder)
      : placeholder(std::move(placeholder)), pattern(std::move(pattern)) {}
  const char* GetPattern() const { return pattern.c_str(); }
  const char* GetPlaceholder() const { return placeholder.c_str(); }
  /// The pattern with every placeholder replaced by the clock in kHz at the multiplier.
  bool GetFileName(const CClockRate& rate, double multiplier, std::string& out) const;
  bool Load(pugi::xml_node node, std::string& errors);

protected:
  const std::string& Key() const override { return pattern; }

private:
  std::string placeholder = "*";
  std::string pattern = "BK_7704_*"; // the image file name without extension
};

class CClockMultiplier : public CInstance {
public:
  CClockMultiplier() = default;
  CClockMultiplier(double value, std::string display, std::string encoding, int cpu, int mac)
      : Value(value), Display(std::move(display)), Encoding(std::move(encoding)), Cpu(cpu),
        Mac(mac) {}
  double GetValue() const { return Value; }
  const char* GetDisplay() const { return Display.c_str(); }
  const char* GetEncoding() const { return Encoding.c_str(); }
  int GetCpu() const { return Cpu; }
  int GetMac() const { return Mac; }
  bool Load(pugi::xml_node node, std::string& errors);

protected:
  const std::string& Key() const override { return Display; }

private:
  double Value = 0.5;          // the factor applied to the clock frequency
  std::string Display = "1/2"; // what the wizard shows and the project keeps
  std::string Encoding = "0.5";
  int Cpu = 5;
  int Mac = 5;
};

class CClockMultipliers : public CRecordList<CClockMultiplier> {
public:
  const CClockMultiplier& GetDefault() const { return DefaultOrThrow("Multipliers"); }
  /// The first multiplier whose Display equals the text, case and white space ignored.
  const_iterator Find(const char* text) const;
  bool Load(pugi::xml_node node, std::string& errors);
};

class CClockRate : public CInstance {
public:
  CClockRate() = default;
  CClockRate(int encoding, double factor, std::string value)
      : encoding(encoding), factor(factor), Value(std::move(value)) {}
  const char* GetValue() const { return Value.c_str(); }
  int GetEncoding() const { return encoding; }
  double GetFactor() const { return factor; }
  const CClockMultipliers& GetMultipliers() const { return multipliers; }
  CClockMultipliers& GetMultipliers() { return multipliers; }
  /// 625 kHz times 2 to the power encoding - 1, times the factor, in Hz.
  double GetFrequency() const;
  /// The frequency at the multiplier in whole kHz, rounded up, at least five digits: "20000kHz".
  void FormatKHz(std::string& out, double multiplier) const;
  bool Load(pugi::xml_node node, std::string& errors);
  /// A clock rate made from a clock of a clocking scheme.
  static CClockRate FromSchemeClock(CClock& clock);

protected:
  const std::string& Key() const override { return Value; }

private:
  int encoding = 0;    // frequency exponent
  double factor = 1.0; // frequency factor
  std::string Value;   // such as "10 MHz"
  CClockMultipliers multipliers;
};

class CClockRates : public CRecordList<CClockRate> {
public:
  CClockRates() = default;
  /// The copy's default is the element of the copied list with the source default's key.
  CClockRates(const CClockRates& other);
  CClockRates& operator=(const CClockRates& other) = default;
  const CClockRate& GetDefault() const { return DefaultOrThrow("ClockRates"); }
  bool Load(pugi::xml_node node, std::string& errors);
};

class CTransceiver : public CInstance {
public:
  CTransceiver() = default;
  CTransceiver(std::string name, int channel, int stdId)
      : channel(channel), stdId(stdId), Name(std::move(name)) {}
  const char* GetName() const { return Name.c_str(); }
  int GetChannel() const { return channel; }
  int GetStdId() const { return stdId; }
  const CClockRates& GetClockRates() const { return clockRates; }
  CClockRates& GetClockRates() { return clockRates; }
  /// The first clock rate whose Value equals the text, case and white space ignored.
  CClockRates::const_iterator FindClockRate(const char* text) const;
  bool Load(pugi::xml_node node, std::string& errors);

protected:
  const std::string& Key() const override { return Name; }

private:
  int channel = 0;
  int stdId = 0; // standard transceiver id
  std::string Name;
  CClockRates clockRates;
};

class CTransceivers : public CRecordList<CTransceiver> {
public:
  CTransceivers() = default;
  /// The copy's default is the element of the copied list with the source default's key.
  CTransceivers(const CTransceivers& other);
  CTransceivers& operator=(const CTransceivers& other) = default;
  const CTransceiver& GetDefault() const { return DefaultOrThrow("Transceivers"); }
  /// The first transceiver whose Name equals the name ignoring case (white space counts).
  const_iterator Find(const char* name) const;
  bool Load(pugi::xml_node node, std::string& errors);
};

class CMicroServer : public CInstance {
public:
  CMicroServer() = default;
  const char* GetName() const { return Name.c_str(); }
  const char* GetDescription() const { return Description.c_str(); }
  const CImage& GetImage() const { return image; }
  const CTransceivers& GetTransceivers() const { return transceivers; }
  int GetFamily() const { return Family; }
  int GetCapacityModel() const { return CapacityModel; }
  int GetClockingScheme() const { return ClockingScheme; }
  int GetAlgorithm() const { return Algorithm; }
  /// Whether one of the server's image names (at multiplier 1, and on a 7900 or later at each
  /// multiplier) equals the file name, ignoring case.
  bool HasImage(const char* fileName) const;
  CTransceivers::const_iterator FindTransceiver(const char* name) const;
  bool Load(pugi::xml_node node, std::string& errors);

  /// A server listed for an interface file that nothing describes: generic transceivers and
  /// clock rates.
  static CMicroServer Generic(const char* name);
  /// A server listed for an interface file, described from the chip model, standard
  /// transceiver and clocking scheme its header names.
  static CMicroServer Described(const char* name, const CKestrixModel4& model,
                                const CTransceiver3& transceiver, CClockingScheme& scheme,
                                int clock, int clockSub);

protected:
  const std::string& Key() const override { return Name; }

private:
  std::string Name;
  std::string Description;
  CImage image;
  CTransceivers transceivers;
  int Family = 7700; // chip family
  int CapacityModel = 1;
  int ClockingScheme = 5; // clocking scheme id
  int Algorithm = 1;
};

class CMicroServers : public CRecordList<CMicroServer> {
public:
  const CMicroServer& GetDefault() const { return DefaultOrThrow("MicroServers"); }
  /// The first server whose Name equals the name, case-sensitively.
  const_iterator Find(const char* name) const;
  /// The first server that has an image of this file name.
  const_iterator FindByImage(const char* fileName) const;

  /// Loads the servers of a MicroServers element and its default.
  bool Load(pugi::xml_node node, std::string& errors);
  /// Lists the server of every interface file that matches the pattern ("*.xif" in a folder).
  bool AddServers(const char* pattern, std::string& errors);
  /// Lists the server of an interface file of the micro-server folder unless a known server
  /// has an image of that name. A name that is absolute or leads out of the folder is refused:
  /// false, with the reason in `errors`.
  bool AddServer(const char* name, std::string& errors);
  /// The chip model, clock code and sub-code, and standard transceiver id that the header of a
  /// server's interface file declares.
  static bool ReadInterfaceHeader(const char* interfaceFile, int& model, int& clock, int& clockSub,
                                  int& transceiverId);

private:
  void SortByName();
};

template <class Record>
const Record& CRecordList<Record>::DefaultOrThrow(const char* collection) const {
  constexpr unsigned kNoDefault = 163; // "The %s collection has no default value."
  if (!hasDefault)
    throw CKawException(kawUninitialized, kNoDefault, collection);
  return defaultRecord;
}

template <class Record> void CRecordList<Record>::RederiveDefault() {
  for (const Record& record : list)
    if (record == defaultRecord) {
      defaultRecord = record;
      hasDefault = true;
      return;
    }
  defaultRecord = Record();
  hasDefault = false;
}

} // namespace MicroServerDb
