// Installed frameworks from the machine registry.
#include "builder/project/targets.h"

#include "platform/strings.h"

namespace {

constexpr size_t kTextBuffer = 261;  // bytes a text value may take with its end
constexpr size_t kSubkeyBuffer = 60; // characters a subkey name may take with its end
// Indexed by type minus 1, so the order is tied to the type numbers and a new entry also needs the
// limit of 3 raised in GetTypeName and GetTypeByName.
const char* const kTypeNames[] = {"brevik", "tarvo", "dorv"}; // by type 1 to 3

/// What a framework gets by its Id when its key leaves a value out.
struct Defaults {
  int id;
  const char* builder;
  unsigned nvMax;
  const char* compiler;
};
// Matched by id, not by position. An Id of 2 without further values gets "gen_tarvo", 4096 and
// "modcomp_tarvo".
constexpr Defaults kDefaults[] = {{1, "gen_brevik", 254, "modcomp_brevik"},
                                  {2, "gen_tarvo", 4096, "modcomp_tarvo"},
                                  {3, "gen_quendel", 4096, "modcomp_tarvo"}};

/// A plain text value that is not empty and fits its buffer; nothing otherwise.
std::optional<std::string> ReadText(plat::RegHive hive, std::string_view key, const char* name) {
  std::string text;
  // An empty text counts as absent, so it is replaced by a default where there is one and fails
  // IsValid where the text is required.
  if (!plat::RegQueryString(hive, key, name, text, kTextBuffer) || text.empty())
    return std::nullopt;
  return text;
}

// The fallback serves only a failed query; a stored 0 is returned as 0.
unsigned ReadNumber(plat::RegHive hive, std::string_view key, const char* name, unsigned fallback) {
  uint32_t value = 0;
  return plat::RegQueryDword(hive, key, name, value) ? value : fallback;
}

} // namespace

// Missing values raise no error here; they stay null or 0 for IsValid to judge. Id has to be read
// before the defaults, since it selects them.
CTarget::CTarget(plat::RegHive hive, std::string_view key) {
  Name = ReadText(hive, key, "Name");
  Id = static_cast<int>(ReadNumber(hive, key, "Id", 0));
  Servers = ReadText(hive, key, "Servers");
  Templates = ReadText(hive, key, "Templates");
  TemplatesFilter = ReadText(hive, key, "TemplatesFilter");
  Capabilities = ReadNumber(hive, key, "Capabilities", 0);
  Version = ReadNumber(hive, key, "Version", 0);
  Help = ReadText(hive, key, "Help");
  const Defaults* byId = nullptr;
  for (const Defaults& d : kDefaults)
    if (d.id == Id)
      byId = &d;
  Builder = ReadText(hive, key, "Builder");
  if (!Builder && byId)
    Builder = byId->builder;
  // Without a stored value, Id 1 gives 254 and an Id that has no defaults gives 0.
  NvMax = ReadNumber(hive, key, "NvMax", byId ? byId->nvMax : 0);
  Compiler = ReadText(hive, key, "Compiler");
  if (!Compiler && byId)
    Compiler = byId->compiler;
  ProductRelease = ReadText(hive, key, "Product Release");
}

CTarget::~CTarget() = default;

// Builder and Compiler are not required, so a valid target whose Id has no defaults can still
// return null for them.
bool CTarget::IsValid() const {
  return Id != 0 && Name && Servers && Templates && TemplatesFilter && Help;
}

CTargets::CTargets() {
  const plat::RegHive hive = plat::RegHive::LocalMachine;
  for (const std::string& name : plat::RegEnumSubkeys(hive, kTargetsKey)) {
    // A name of 59 characters is still read; one of 60 leaves no room for the end and is skipped.
    if (name.size() >= kSubkeyBuffer)
      continue;
    CTarget target(hive, std::string(kTargetsKey) + "\\" + name);
    if (target.IsValid())
      targets.push_back(std::move(target));
  }
  // Counted after the filter, so one valid framework beside several incomplete ones still becomes
  // current. Otherwise `current` stays 0 until SelectByName or SetCurrent.
  if (targets.size() == 1)
    current = targets.front().GetId();
}

CTargets::~CTargets() = default;

const char* CTargets::GetTypeName(int type) {
  return type >= 1 && type <= 3 ? kTypeNames[type - 1] : nullptr;
}

// Compares with the fixed type names, unlike SelectByName, which compares with the Name value from
// the registry.
int CTargets::GetTypeByName(const char* name) const {
  if (!name)
    return 0;
  for (int type = 1; type <= 3; ++type)
    if (plat::EqualsNoCase(name, kTypeNames[type - 1]))
      return Find(type) ? type : 0;
  return 0;
}

void CTargets::SelectByName(const char* name) {
  if (!name)
    return;
  for (const CTarget& target : targets)
    if (plat::EqualsNoCase(name, target.GetName())) {
      // Keeps the Id, not the position, so GetCurrent searches again by type. GetName is not null
      // here because only valid targets are stored.
      current = target.GetId();
      return;
    }
}

bool CTargets::GetCurrent(CTarget* out) const {
  // SetCurrent takes any number, so the search can fail even when `current` is not 0; `out` is
  // then left untouched.
  const CTarget* target = current ? Find(current) : nullptr;
  if (!target)
    return false;
  if (out)
    *out = *target;
  return true;
}

const CTarget* CTargets::Find(int type) const {
  for (const CTarget& target : targets)
    if (target.GetId() == type)
      return &target;
  return nullptr;
}
