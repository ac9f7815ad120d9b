// AnsiC: the builder's one code generator. It writes a Brevik or Tarvo device's type headers,
// device header and device source into the output folder, and copies the framework's own
// source files beside them. Each writer appends lines to one of the five line lists; a line
// may hold line feeds and is written followed by one.
#pragma once
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "builder/codegen/code_generator.h"
#include "builder/codegen/code_template.h"
#include "builder/codegen/generation_sources.h"
#include "builder/model/kxt.h"

class CFileAccessPrefs;

/// What sets the builder libraries' generations apart: the names of the device files and
/// whether Tarvo devices are generated.
struct AnsiCBuild {
  std::string devicePrefix; // "Tarvo", "Brevik" or ""
  bool tarvo = false;       // the library generates Tarvo devices

  /// The build of a builder library by its name ("gen_tarvo", a file name or path of it);
  /// known: false for a name that is no builder library's, which then gets the Tarvo build.
  static AnsiCBuild OfLibrary(const std::string& name, bool* known = nullptr);
  /// Whether this build generates code for a target type (1 Brevik, 2 Tarvo).
  bool Generates(int targetType) const { return targetType == 1 || (targetType == 2 && tarvo); }
};

/// Packs the bit fields of one type definition into bytes with access macros.
class CBitfields {
public:
  explicit CBitfields(CBitfieldPrefixes& prefixes) : prefixes(&prefixes) {}
  CBitfields(const CBitfields&) = default;
  virtual ~CBitfields();

  /// True when the field opens a new byte: it stays in the current one only when it has a
  /// width, fits in and lies at or after the current bit position. The position becomes the
  /// field's end.
  bool Place(int offset, int width);
  /// A member that is no bit field ends the current byte, so that the next field opens one.
  void CloseByte() { position = 8; }
  /// "Flags_" and the byte counter.
  std::string GetByteName() const;
  /// The mask, shift and field macros of a field in the current byte.
  void AddMacros(const std::string& field, int offset, int width);

  std::string macros; // the macro text collected so far
  int byteCount = 0;  // bytes opened so far
  int position = 8;   // the next free bit of the current byte; 8: the byte is full

private:
  CBitfieldPrefixes* prefixes;
};

class AnsiC : public CCodeGenerator {
public:
  explicit AnsiC(const AnsiCBuild& build);
  /// Copies the base, the build and the flags; the lists and texts start empty.
  AnsiC(const AnsiC& other);
  ~AnsiC() override;

  bool Generate(GenerationContext* context) override;
  CStringEnum GetGeneratedFiles(CTarget& target) override;

  /// Takes the context's pointers, as Generate does first.
  void Attach(GenerationContext* context);
  /// Empties the lists, the flags and the initializer texts, and starts the bit-field prefixes
  /// afresh.
  void Reset();

  // What the generation takes from outside its inputs.
  void SetClock(std::function<std::time_t()> now) { clock = std::move(now); }
  /// Draws the application signatures from `source`; null: the library's own.
  void SetSignatureSource(CSignatureSource* source);
  void SetBitfieldPrefixes(CBitfieldPrefixes* registry);

  const AnsiCBuild& GetBuild() const { return build; }
  std::string GetDeviceHeaderName() const { return build.devicePrefix + "Dev.h"; }
  std::string GetDeviceSourceName() const { return build.devicePrefix + "Dev.c"; }
  std::string GetApiHeaderName() const { return build.devicePrefix + "Api.h"; }

  // Files and framework copies.
  /// Writes one generated file: banner, include guard and the lines; false, with the reason
  /// reported and nothing left on disk, when it cannot.
  bool WriteFile(const StringList& lines, const std::string& path);
  /// The framework's files under the installation root, by the target's filter.
  static CStringEnum ListFrameworkFiles(const CTarget& target);
  /// Copies each listed file into the output folder unless it is there already; false when a
  /// file is missing from both.
  bool CopyFrameworkFiles(CStringEnum& sources);

  // Type definitions and bit fields.
  static std::string GetHostTypeName(const std::string& name);
  bool WriteNvTypes(StringList& lines);
  bool WriteCpTypes(StringList& lines);
  bool EmitType(const std::string& name, StringList& lines);
  bool WriteTypedef(const CKxt::TypeRecord& type, StringList& lines);
  bool EmitMemberTypes(const CKxt::TypeElement& element, StringList& lines);
  bool Describe(const CKxt::TypeElement& element, int depth, std::string& out,
                const std::string& name, CBitfields& bitfields);

  // Network-variable and message-tag tables.
  bool WriteIndexEnums(StringList& lines);
  bool WriteMtTableType(StringList& lines);
  bool WriteMtTable(StringList& lines);
  bool WriteBrevikNvTableType(StringList& lines);
  bool WriteBrevikNvTable(StringList& lines);
  bool WriteTarvoNvTableType(StringList& lines);
  bool WriteTarvoNvTable(StringList& lines);
  /// The text left-justified in exactly `width` characters; with `comma` a shorter text is
  /// followed by "," in place of its first padding blank.
  static std::string PadColumn(const std::string& text, int width, bool comma);

  // Network variables, value files and initialization data.
  std::string DescribeItemKinds(const CKxt::CItem& item, const char* prefix, const char* suffix,
                                bool configNv) const;
  /// The C initializer of the item's initial value, a signed byte written as the number it
  /// holds; false, and "", when the item has none.
  bool GetItemInitializer(const CKxt::CItem& item, std::string& text) const;
  bool WriteNvDeclarations(StringList& lines);
  bool WriteNvDefinitions(StringList& lines);
  bool WriteValueFileTypes(StringList& lines, bool directMemoryFiles);
  bool WriteValueFiles(StringList& lines);
  bool WriteTemplateFile(StringList& lines);
  bool WriteSiData(StringList& lines);
  static void WriteByteRows(StringList& lines, const uint8_t* bytes, int count, bool trailingComma);
  bool WriteAppInitData(StringList& lines);

  // Tarvo device files, and the direct-memory-file support of both frameworks.
  bool GenerateTarvo();
  bool ScanConfigProperties();
  bool WriteTarvoLiterals(StringList& lines);
  bool WriteTarvoPrototypes(StringList& lines);
  bool WriteInterfaceData(StringList& lines);
  bool WriteControlData(StringList& lines);
  bool WriteTarvoAccessFunctions(StringList& lines);
  bool WriteInitExit(StringList& lines);
  bool WriteSegmentSize(StringList& lines);
  bool WriteSerializers(StringList& lines);
  bool WriteDmfSupport(StringList& header, StringList& source);

  // Brevik device files.
  bool GenerateBrevik();
  bool WriteBrevikLiterals(StringList& lines);
  bool WriteBrevikPrototypes(StringList& lines);
  bool WriteBrevikAccessFunctions(StringList& lines);

  StringList typeHeader;     // VynNvTypes.h
  StringList propertyHeader; // VynCpTypes.h
  StringList deviceHeader;   // <prefix>Dev.h
  StringList deviceSource;   // <prefix>Dev.c
  StringList emittedTypes;   // the types defined so far in this generation
  bool hasReadOnlyFile = false;
  bool hasWriteableFile = false;
  std::string readOnlyInitializers;
  std::string writeableInitializers;

private:
  /// One network variable as the tables and declarations name it.
  struct NvRow {
    const CKxt::CNv* nv;
    std::string reference; // the C expression of its value: the name, or base[k]
    std::string name;      // the network-variable name the Tarvo table gives the stack
  };
  /// Every variable in order, an array's elements each a row.
  std::vector<NvRow> NvRows() const;
  /// Writes the lines to `file`, a temporary for `path` or `path` itself.
  bool WriteFileTo(const StringList& lines, const std::string& path, const std::string& file);
  /// Writes the four files to temporaries and moves them into place together, then copies
  /// the framework's files; the result of the copy, false when a file failed.
  bool WriteGeneratedFiles();
  bool UsesDirectMemoryFiles() const;
  int AccessMethod() const;
  std::string ProductText(const char* fallback) const;
  /// The program-ID bytes of the Tarvo interface data, from the program-ID preference.
  void GetPreferenceProgramId(uint8_t programId[8]) const;
  std::string Template(int id, TemplatePairs pairs = {}) const;
  bool Verbose() const;
  /// The zero initializer of a value of the type ("0", or "{0}" for an aggregate).
  std::string ZeroInitializer(const std::string& typeName, int arraySize) const;
  /// The member lines of one value file, and its initializer text.
  void WriteValueFileMembers(StringList& lines, bool readOnly, std::string& initializers);

  AnsiCBuild build;
  CFileAccessPrefs* fileAccess = nullptr; // from the context; borrowed
  std::function<std::time_t()> clock;
  CSignatureSource* signatures = &CSignatureSource::Library();
  CBitfieldPrefixes ownPrefixes;
  CBitfieldPrefixes* prefixes = &ownPrefixes;
};
