// The capabilities query, answered from the library's service object.
#include "builder/service/capabilities.h"

#include "builder/service/builder_interface.h"
#include "platform/module.h"
#include "platform/strings.h"

namespace {

// Looks the service up on each call, so an answer follows the service as it comes and goes; null
// makes the queries below fall back to their empty results.
CCodeGenerators* Generators() {
  CBuilderInterface* service = CBuilderInterface::pBuilderInterface;
  return service ? &service->GetCodeGenerators() : nullptr;
}

CCodeGenerator* Generator(int index) {
  CCodeGenerators* generators = Generators();
  return generators ? generators->GetAt(index) : nullptr;
}

} // namespace

// Defined here rather than in the header, so their code is built into the library and not into the
// programs that use the class.
CCapabilities::CCapabilities() = default;
CCapabilities::CCapabilities(const CCapabilities&) = default;
CCapabilities& CCapabilities::operator=(const CCapabilities&) = default;
CCapabilities::~CCapabilities() = default;

int CCapabilities::GetCodeGeneratorCount() const {
  CCodeGenerators* generators = Generators();
  return generators ? generators->GetCount() : 0;
}

std::string CCapabilities::GetCodeGeneratorID(int index) const {
  CCodeGenerator* generator = Generator(index);
  return generator ? generator->GetName() : "";
}

// A null name skips the loop and gives -1. Indexes stay below the count, which is why the
// generator is used without a null check.
int CCapabilities::GetCodeGeneratorByName(const char* name) const {
  const int count = GetCodeGeneratorCount();
  for (int i = 0; name && i < count; ++i)
    if (plat::EqualsNoCase(Generator(i)->GetName(), name))
      return i;
  return -1;
}

CStringEnum CCapabilities::GetGeneratedFiles(int index, CTarget& target) const {
  // A generator may take texts from the library's own table.
  plat::ModuleScope scope(nxThisModule());
  CCodeGenerator* generator = Generator(index);
  return generator ? generator->GetGeneratedFiles(target) : CStringEnum();
}

// The 0 returned without a service cannot be told from a stored verbosity of 0.
int CCapabilities::GetBuilderVerbosity() const {
  CBuilderInterface* service = CBuilderInterface::pBuilderInterface;
  return service ? service->GetPreferences().GetVerbosity() : 0;
}
