// The code templates: loading a template resource, cutting out its body, substituting its
// placeholders, and each template's trim.
#include "builder/codegen/code_template.h"

#include <cstdlib>
#include <cstring>

#include "platform/strings.h"

namespace {

constexpr const char* kCodeTemplateType = "CODETEMPLATE";

/// The trim each template's writer uses; templates that no writer emits have none.
struct TemplateUse {
  int id;
  TemplateTrim trim;
};
// GetTemplateTrim searches this table by id. An id that is absent gets None, so a new template
// whose body needs trimming must be entered here.
constexpr TemplateUse kTemplateUses[] = {
    {tplWindowLayoutTable, TemplateTrim::Left},
    {tplMemoryDriver, TemplateTrim::Left},
    {tplMemoryRead, TemplateTrim::None},
    {tplMemoryWrite, TemplateTrim::None},
    {tplWindowTranslation, TemplateTrim::Left},
    {tplWindowSegment, TemplateTrim::Left},
    {tplHeaderHead, TemplateTrim::Left},
    {tplHeaderTail, TemplateTrim::Left},
    {tplBanner, TemplateTrim::Left},
    {tplPaddingMessage, TemplateTrim::Left},
    {tplBitfieldMessage, TemplateTrim::None},
    {tplFileDirMessage, TemplateTrim::Both},
    {tplTypedef, TemplateTrim::Right},
    {tplMtIndexMessage, TemplateTrim::Both},
    {tplMtTableMessage, TemplateTrim::Both},
    {tplNvIndexMessage, TemplateTrim::Both},
    {tplNvsMessage, TemplateTrim::Both},
    {tplNvTableMessage, TemplateTrim::Both},
    {tplRoFile, TemplateTrim::Both},
    {tplRoFileMessage, TemplateTrim::Both},
    {tplRwFile, TemplateTrim::Both},
    {tplRwFileMessage, TemplateTrim::Both},
    {tplDisclaimer, TemplateTrim::Left},
    {tplNvTableType, TemplateTrim::Both},
    {tplFileDirectory, TemplateTrim::Left},
    {tplTarvoLiterals, TemplateTrim::Both},
    {tplTarvoInformativeLiterals, TemplateTrim::Both},
    {tplTarvoBufferLiterals, TemplateTrim::Both},
    {tplTarvoNvTableType, TemplateTrim::Both},
    {tplTarvoVynInit, TemplateTrim::Both},
    {tplVynInitComment, TemplateTrim::Both},
    {tplVynExitComment, TemplateTrim::Both},
    {tplTarvoVynExit, TemplateTrim::Both},
    {tplSegmentSizeComment, TemplateTrim::Both},
    {tplRefusingMemoryCallbacks, TemplateTrim::None},
};

/// "#1012" gives 1012; anything else -1.
int IdOfName(const char* name) {
  // A lone "#" is refused here, because strtol would read no digits and return 0, a valid id.
  if (!name || name[0] != '#' || !name[1])
    return -1;
  char* end = nullptr;
  long id = std::strtol(name + 1, &end, 10);
  // The whole rest must be a number: "#12a" stops at the "a" and gives -1, as does "#-5".
  return *end || id < 0 ? -1 : static_cast<int>(id);
}

bool HasSet(const char* set) {
  return set && *set;
}

} // namespace

TemplateTrim GetTemplateTrim(int id) {
  for (const TemplateUse& use : kTemplateUses)
    if (use.id == id)
      return use.trim;
  return TemplateTrim::None;
}

// The result of Load is dropped, so a missing resource shows only through IsLoaded, and GetText
// then gives "".
CCodeTemplate::CCodeTemplate(const ResourceModule& module, const char* name, const char* type) {
  Load(module, name, type);
}

CCodeTemplate::CCodeTemplate(const char* name, const char* type) {
  Load(BuilderResources(), name, type);
}

// The null name is never compared as long as the id is not negative, because LoadResource then
// selects by number.
CCodeTemplate::CCodeTemplate(int id) {
  LoadResource(BuilderResources(), id, nullptr, kCodeTemplateType);
}

CCodeTemplate::~CCodeTemplate() = default;

// A name that is not "#" and a number gives the id -1, which makes LoadResource search by name; so
// "#12a" is looked up as a literal name.
bool CCodeTemplate::Load(const ResourceModule& module, const char* name, const char* type) {
  if (!name)
    return false;
  return LoadResource(module, IdOfName(name), name, type);
}

// Takes the first match in module order. The members change only on a match, so a failed Load
// keeps the template loaded before.
bool CCodeTemplate::LoadResource(const ResourceModule& module, int id, const char* name,
                                 const char* type) {
  if (!type)
    return false;
  for (std::size_t i = 0; i < module.count; ++i) {
    const TemplateResource& r = module.items[i];
    if (!plat::EqualsNoCase(r.type, type))
      continue;
    if (id >= 0 ? r.id == id : plat::EqualsNoCase(r.name, name)) {
      // Only a view is stored, so the module's data must outlive this object and its copies. The
      // size is passed because the bytes need no terminating zero.
      text = std::string_view(r.data, r.size);
      loaded = true;
      return true;
    }
  }
  return false;
}

// With kTrimSet on both sides, a resource of "note$$", CR LF, "int $N$;", CR LF, "$$end" gives
// "int $N$;". Since "$$" is the marker, two placeholders must not touch: "$A$$B$" would be cut
// after "$A$".
std::string CCodeTemplate::GetText(const char* trimLeft, const char* trimRight) const {
  if (!loaded)
    return "";
  std::string_view body = text;
  if (size_t marker = body.find("$$"); marker != std::string_view::npos)
    body.remove_prefix(marker + 2);
  std::string out;
  out.reserve(body.size());
  // Drops a carriage return only when a line feed follows; a lone one stays unless a trim removes
  // it.
  for (size_t i = 0; i < body.size(); ++i)
    if (!(body[i] == '\r' && i + 1 < body.size() && body[i + 1] == '\n'))
      out += body[i];
  if (HasSet(trimLeft))
    out = plat::TrimLeft(out, trimLeft);
  // The opening marker is already gone, so the first "$$" left ends the body. Cutting before the
  // right trim lets that trim reach the line end in front of the marker.
  if (size_t end = out.find("$$"); end != std::string::npos)
    out.erase(end);
  if (HasSet(trimRight))
    out = plat::TrimRight(out, trimRight);
  return out;
}

// Each pair scans the whole text again, so a value inserted by an earlier pair can contain the
// placeholder of a later one and is then expanded too. The order of the pairs therefore matters.
int CCodeTemplate::Substitute(std::string& text, TemplatePairs pairs) {
  int count = 0;
  for (const auto& [placeholder, value] : pairs) {
    // An empty placeholder would be found at every position and the loop below would not end.
    if (placeholder.empty())
      continue;
    // The search goes on behind the inserted value, so a value containing its own placeholder is
    // not expanded again: "$N$" replaced by "a$N$" counts once and stops.
    for (size_t at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + value.size())) {
      text.replace(at, placeholder.size(), value);
      ++count;
    }
  }
  return count;
}

std::string CCodeTemplate::Expand(const CCodeTemplate& tpl, const char* trimLeft,
                                  const char* trimRight, TemplatePairs pairs) {
  // Trimming and cutting come before the substitution, so line ends or a "$$" inside a value
  // survive.
  std::string text = tpl.GetText(trimLeft, trimRight);
  Substitute(text, pairs);
  return text;
}

std::string ExpandTemplate(int id, TemplatePairs pairs) {
  TemplateTrim trim = GetTemplateTrim(id);
  const char* set = CCodeTemplate::kTrimSet;
  bool left = trim == TemplateTrim::Left || trim == TemplateTrim::Both;
  bool right = trim == TemplateTrim::Right || trim == TemplateTrim::Both;
  // A null set means no trim on that side. An id without a resource gives "" and no error, as
  // GetText returns nothing to substitute in.
  return CCodeTemplate::Expand(CCodeTemplate(id), left ? set : nullptr, right ? set : nullptr,
                               pairs);
}
