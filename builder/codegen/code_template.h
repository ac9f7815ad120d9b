// CCodeTemplate: one fixed piece of C text that the generator writes, a resource of the builder
// library with a preamble for maintainers, a body between "$$" markers and $Name$ placeholders.
#pragma once
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

/// A resource compiled into a library: its type and id, a name, and its bytes as stored (they
/// end nowhere in particular: no terminating zero is implied).
struct TemplateResource {
  const char* type;
  int id;
  const char* name;
  const char* data;
  std::size_t size;
};

/// The resources of one library.
struct ResourceModule {
  const TemplateResource* items;
  std::size_t count;
};

/// The builder library's own resources, compiled in from builder/codegen/templates.
const ResourceModule& BuilderResources();

/// Ids of the code templates. Keep the values: they name the resources.
enum TemplateId {
  tplWindowLayoutTable = 1004,
  tplMemoryDriver = 1005,
  tplMemoryRead = 1006,
  tplMemoryWrite = 1007,
  tplWindowTranslation = 1008,
  tplWindowSegment = 1009,
  tplHeaderHead = 1012,
  tplHeaderTail = 1013,
  tplBanner = 1014,
  tplPaddingMessage = 1015,
  tplBitfieldMessage = 1016,
  tplFileDirMessage = 1017,
  tplTypedef = 1018,
  tplMtIndexMessage = 1019,
  tplMtTableMessage = 1020,
  tplNvIndexMessage = 1021,
  tplNvsMessage = 1022,
  tplNvTableMessage = 1023,
  tplRoFile = 1024,
  tplRoFileMessage = 1025,
  tplRwFile = 1026,
  tplRwFileMessage = 1027,
  tplDisclaimer = 1029,
  tplNvTableType = 1030,
  tplFileDirectory = 1036,
  tplTarvoLiterals = 1037,
  tplTarvoInformativeLiterals = 1038,
  tplTarvoBufferLiterals = 1039,
  tplTarvoNvTableType = 1040,
  tplTarvoVynInit = 1041,
  tplVynInitComment = 1043,
  tplVynExitComment = 1044,
  tplTarvoVynExit = 1045,
  tplSegmentSizeComment = 1046,
  tplRefusingMemoryCallbacks = 1051,
};

/// Which sides of a template's body its writer trims of line feeds, tabs and carriage returns.
enum class TemplateTrim { None, Left, Right, Both };

/// The trim that the writers use with a template; None for an id without one.
TemplateTrim GetTemplateTrim(int id);

/// Placeholder and value pairs, substituted in the order given.
using TemplatePairs = std::initializer_list<std::pair<std::string_view, std::string_view>>;

class CCodeTemplate {
public:
  /// The character set of every trim the writers ask for.
  static constexpr const char* kTrimSet = "\n\t\r";

  CCodeTemplate() = default;
  /// Shares the other's text.
  CCodeTemplate(const CCodeTemplate&) = default;
  CCodeTemplate& operator=(const CCodeTemplate&) = default;
  CCodeTemplate(const ResourceModule& module, const char* name, const char* type);
  /// From the builder library's own resources.
  CCodeTemplate(const char* name, const char* type);
  /// The template of that id and the type "CODETEMPLATE" from the builder library.
  explicit CCodeTemplate(int id);
  virtual ~CCodeTemplate();

  /// Finds the resource: `name` is "#" and the decimal id, or the resource's name; names and
  /// types compare ignoring case. False leaves the text as it was.
  bool Load(const ResourceModule& module, const char* name, const char* type);
  bool IsLoaded() const { return loaded; }

  /// The body: the text after the first "$$" (all of it when there is none), CR LF read as
  /// LF, trimmed on the left of `trimLeft`'s characters, cut at the next "$$", trimmed on the
  /// right of `trimRight`'s. A null or empty set trims nothing; not loaded gives "".
  std::string GetText(const char* trimLeft, const char* trimRight) const;

  /// Replaces every occurrence of each placeholder by its value, pair by pair, the values
  /// inserted exactly as given; the number of replacements.
  static int Substitute(std::string& text, TemplatePairs pairs);
  /// GetText with Substitute applied.
  static std::string Expand(const CCodeTemplate& tpl, const char* trimLeft, const char* trimRight,
                            TemplatePairs pairs);

private:
  bool LoadResource(const ResourceModule& module, int id, const char* name, const char* type);

  std::string_view text; // the resource's bytes, owned by its module
  bool loaded = false;
};

/// The template of that id expanded with the trim its writers use.
std::string ExpandTemplate(int id, TemplatePairs pairs = {});
