// CKxt: the builder's model of the compiler's interface table file (.kxt): the device's network
// variables, configuration properties, message tags and functional blocks, the types they use,
// their initial values and the self-identification bytes, with what the builds derive from
// them.
#pragma once
#include <string>
#include <unordered_map>

#include "builder/common/counted_list.h"
#include "builder/model/attribute.h"

class CBuilderConsole;
class CXifFile;

/// Counters that the builds check against their limits; computed after reading.
struct KxtStatistics {
  int typeCount = 0;        // type definitions
  int reserved = 0;         // always 0
  int inputNvs = 0;         // network variables whose output flag is false
  int outputNvs = 0;        //
  int configNvs = 0;        // configuration network variables
  int authenticatedNvs = 0; //
  int polledOutputNvs = 0;  //
  int polledInputNvs = 0;   //
  int changeableNvs = 0;    // network variables of a changeable type
  int persistentNvs = 0;    //
  int hasUserTypes = 0;     // 1 when a type name begins with none of SNVT, UNVT, SCPT, UCPT
  int nvCount = 0;          //
  int bindableMts = 0;      //
  int nonBindableMts = 0;   //
  int mtCount = 0;          //
  int readOnlyCps = 0;      //
  int cpCount = 0;          //
  int fbCount = 0;          //
};

class CKxt {
public:
  // The two kinds hold any 32-bit value a file gives, as their attributes do.
  /// Service type of a network variable.
  enum TServiceType : int {
    serviceAcknowledged = 0,
    serviceRepeated = 1,
    serviceUnacknowledged = 2
  };
  /// Kind of a type element; the comments give its initial-value entries per instance.
  enum TKxType : int {
    kxChar = 0,      // 1
    kxInt = 1,       // 1
    kxLong = 2,      // 2, high byte first
    kxBitField = 3,  // 1 for the field at bit offset 0 (offset: bit offset, size: width)
    kxUnion = 4,     // those of its first member (size: member count)
    kxNone = 5,      // none
    kxStruct = 6,    // those of all members (size: member count)
    kxReference = 7, // those of the type it names
    kxScalar4 = 8,   // 4
    kxScalar8 = 9,   // 8
    kxScalar4b = 10, // 4
  };

  /// What network variables and configuration properties share.
  class CItem {
  public:
    CItem() = default;
    CItem(const CItem&) = default;
    CItem(CItem&&) noexcept = default;
    CItem& operator=(const CItem&) = default;
    CItem& operator=(CItem&&) noexcept = default;
    virtual ~CItem();
    /// The name up to its last "~" (an array element's number follows it).
    std::string GetBaseName() const;

    std::string initializer; // the C initializer of the item's initial value, "" when none
    CAttribute<int> index;
    CAttribute<std::string> name;
    CAttribute<std::string> typeName;     // the inherited type for an inheriting property
    CAttribute<std::string> declaredType; // the type name before inheritance
    CAttribute<int> arraySize;
    CAttribute<bool> readOnly;
    CAttribute<std::string> selfDoc;
    CAttribute<unsigned> key;
    CAttribute<bool> inheriting;
    CAttribute<bool> changeable;
  };

  class CNv : public CItem {
  public:
    CAttribute<bool> persistent;
    CAttribute<bool> priority;
    CAttribute<bool> output;
    CAttribute<TServiceType> service;
    CAttribute<bool> authenticated;
    CAttribute<bool> polled;
    CAttribute<bool> sync;
    CAttribute<bool> configNv; // a configuration network variable ("cp")
    CAttribute<bool> authConfigurable;
    CAttribute<bool> priorityConfigurable;
    CAttribute<bool> serviceConfigurable;
    CAttribute<int> maxRate;
    CAttribute<int> meanRate;
  };

  class CCp : public CItem {};

  class CMt {
  public:
    CMt() = default;
    CMt(const CMt&) = default;
    CMt(CMt&&) noexcept = default;
    CMt& operator=(const CMt&) = default;
    CMt& operator=(CMt&&) noexcept = default;
    virtual ~CMt();
    CAttribute<int> index;
    CAttribute<std::string> name;
    CAttribute<bool> nonBindable;
  };

  struct FbRecord {
    CAttribute<int> index;
    CAttribute<std::string> internalName;
    CAttribute<std::string> externalName; // quotes written around it stay part of it
    CAttribute<std::string> profileName;
  };

  /// The initial value of one item: C constants ("%uu" numbers, "0" or a character constant).
  struct ValueRecord {
    CAttribute<int> index;
    StringList entries;
  };

  struct TypeElement {
    CAttribute<std::string> name; // "*" for a type's top element
    CAttribute<TKxType> kind;
    CAttribute<int> offset;
    CAttribute<int> size;
    CAttribute<bool> isSigned;
    CAttribute<int> arraySize;
    CAttribute<std::string> typeName;
    CAttribute<int> scope;        // top elements of a version 2002 file only
    CAttribute<int> typeIndex;    //
    CAttribute<int> refSnvtIndex; //
    CountedList<TypeElement> members;
  };

  struct TypeRecord {
    CAttribute<std::string> name;
    CountedList<TypeElement> elements; // its one top element
  };

  /// An empty model, version 1000; messages go to the console.
  explicit CKxt(CBuilderConsole* console);
  virtual ~CKxt();

  /// Reads a freshly constructed model from the file and derives the statistics and the
  /// initializer texts; false, with the reason reported, when the file cannot be read or a
  /// record is malformed.
  bool Read(const char* path);

  KxtStatistics* GetStatistics() { return &statistics; }
  int GetVersion() const { return version; }
  int GetMajor() const { return major; }
  int GetMinor() const { return minor; }
  const std::string& GetFileName() const { return fileName; }

  /// The network variable of that index (tried first at that position), or null.
  CNv* FindNv(int index);
  /// The configuration property of that index (tried first at position index - 1), or null.
  CCp* FindCp(int index);
  /// Copies the first type of that exact name into `out`.
  bool FindType(const std::string& name, TypeRecord& out) const;
  /// The first type of that exact name, or null.
  const TypeRecord* LookUpType(const std::string& name) const;
  /// The last value record of that item index among the variables' or the properties' values,
  /// or null.
  const ValueRecord* LookUpValue(int index, bool nvValue) const;
  /// Whether the variable at a position starts an array, and its element count.
  bool IsNvArray(int position, unsigned& count) const;
  /// The longest variable name as the tables print it; with `collapseArrays` an array counts
  /// as its last element, "name[n-1]".
  unsigned GetMaxNvNameLength(bool collapseArrays) const;
  /// The most decimal digits (1 to 4) of any array's element count; 0 without arrays.
  int GetMaxArrayDigits() const;
  /// Completes the self-identification data with a micro server's alias information.
  bool ApplyAliasInfo(const CXifFile& server);

  void ComputeStatistics();
  void BuildInitializers();
  /// The C initializer of an element: `count` instances (0: one, without outer braces), its
  /// entries taken from `entries` at `position`, which advances past them. With
  /// `signedValues`, the entry of a signed one-byte element is the number the byte holds
  /// ("255u" is -1), as a signed host type takes it.
  void GetInitializerText(const TypeElement& element, int count, const StringList& entries,
                          int& position, std::string& out, bool signedValues = false) const;

  // Token parsers of the reader. A record token is "key:value" or the bare value; each parser
  // stores into its output only on success.
  /// The whole text as a number of that base (strtol); false for an empty text or any rest.
  static bool ParseInt(const char* text, int& out, int base);
  static bool ParseUnsigned(const char* text, unsigned& out, int base);
  /// "1", "true", "yes" and "0", "false", "no" in any case.
  static bool ParseBool(const char* text, bool& out);
  /// The value after "key:" when the token carries that key, else the whole token as the bare
  /// value.
  static bool GetIntToken(const char* token, const char* key, int& out, int base);
  static bool GetUnsignedToken(const char* token, const char* key, unsigned& out, int base);
  static bool GetBoolToken(const char* token, const char* key, bool& out);
  /// The text after "key:", or the whole token; always true.
  static bool GetTextToken(const char* token, const char* key, std::string& out);

  /// The tokens of one line, cut in place as the reader takes them.
  class LineTokens;

  CountedList<CNv> nvs;
  CountedList<CCp> cps;
  CountedList<CMt> mts;
  CountedList<FbRecord> fbs;
  CountedList<ValueRecord> nvValues; // "nvi" records
  CountedList<ValueRecord> cpValues; // "cpi" records
  CountedList<TypeRecord> types;
  CountedList<int> siData; // the self-identification bytes

private:
  /// Reads the records of the file's text, whose lines it cuts in place.
  bool ParseLines(std::string& text);
  /// The next logical line, continuations joined (into `joined`), comments and empty lines
  /// passed over: its characters from `begin` to `end`, the one at `end` writable.
  bool ReadLine(std::string& text, size_t size, size_t& at, std::string& joined, char*& begin,
                char*& end, int& lineCounter);
  bool ReadVersion(LineTokens& tokens, int line);
  bool ReadNv(LineTokens& tokens, int line);
  bool ReadCp(LineTokens& tokens, int line);
  bool ReadMt(LineTokens& tokens, int line);
  bool ReadFb(LineTokens& tokens, int line);
  bool ReadValues(LineTokens& tokens, int line, bool nvValues);
  bool ReadType(LineTokens& tokens, int line);
  bool ReadTypeElement(LineTokens& tokens, int line, CountedList<TypeElement>& target, bool named,
                       int depth);
  bool ReadSiSd(LineTokens& tokens, int line);
  bool ReadCpInheritance(LineTokens& tokens, int line, bool inFile);
  /// Reports a malformed record of this line; false.
  bool Malformed(int line);
  void AppendElement(const TypeElement& element, int count, const StringList& entries,
                     int& position, std::string& out, int depth, bool signedValues) const;

  // The position of each type name's first record, for the types up to `indexedTypes`: the
  // builds look types up by name for every item they write.
  mutable std::unordered_map<std::string, int> typePositions;
  mutable int indexedTypes = 0;
  /// The position of each item index's first item or last value record, for the entries up to
  /// `indexed`; an entry without an index leaves the look-ups to a search, as it would stop it.
  struct PositionIndex {
    std::unordered_map<int, int> positions;
    int indexed = 0;
    bool searched = false;
  };
  template <class Entry>
  static int LookUpPosition(const CountedList<Entry>& list, PositionIndex& index, int wanted,
                            bool last);
  mutable PositionIndex nvIndex, cpIndex, nvValueIndex, cpValueIndex;

  std::string fileName;
  CBuilderConsole* console;
  int major = 1;
  int minor = 0;
  int version = 1000; // major * 1000 + minor
  KxtStatistics statistics;
};
