// The code generator base with its shared operations, and the registry of the library's
// generators.
#include "builder/codegen/code_generator.h"

#include <cstring>

#include "builder/codegen/ansi_c.h"
#include "builder/model/xif_file.h"
#include "builder/project/kaw_exception.h"
#include "platform/module.h"
#include "platform/strings.h"

namespace {

constexpr unsigned kStrProgramId = 69, kStrCommParameters = 70, kStrListPosition = 171;

/// Buffer sizes by their 4-bit code; code 0 stands for 255 and code 1 for none.
constexpr int kBufferSizes[16] = {255, 0,  20, 21, 22, 24,  26,  30,
                                  34,  42, 50, 66, 82, 114, 146, 210};

} // namespace

CCodeGenerator::CCodeGenerator(const char* name) : name(name ? name : "") {}

// commParameters is left out on purpose of the list: GetCommParameters raises its error on a copy
// until SetCommParameters is called.
CCodeGenerator::CCodeGenerator(const CCodeGenerator& other)
    : name(other.name), console(other.console), preferences(other.preferences),
      interfaceModel(other.interfaceModel), typeInfo(other.typeInfo), target(other.target),
      explicitAddressing(other.explicitAddressing), applicationMessages(other.applicationMessages) {
}

CCodeGenerator::~CCodeGenerator() = default;

void CCodeGenerator::GetCommParameters(uint8_t parameters[16]) const {
  // Checked before the first write, so the caller's array is untouched when this throws.
  if (commParameters.GetCount() != 16)
    throw CKawException(kawCommParameters, kStrCommParameters);
  for (int i = 0; i < 16; ++i)
    parameters[i] = commParameters.GetAt(i);
}

// Needs interfaceModel to be set, since it is dereferenced without a test.
void CCodeGenerator::GetProgramId(uint8_t programId[8]) const {
  ParseProgramId(interfaceModel->programId.Get(), "-:.", programId);
}

// Collects the numbers in a local array and copies them out only when exactly eight were found, so
// programId keeps its old content on an error.
void CCodeGenerator::ParseProgramId(const std::string& text, const char* separators,
                                    uint8_t programId[8]) {
  CStringEnum tokens(text.c_str(), separators);
  uint8_t bytes[8];
  int count = 0;
  std::string token;
  while (tokens.GetNext(token)) {
    unsigned value;
    // A token that is not a number is passed over without using up one of the eight places.
    if (!tokens.IsNumber(token.c_str(), value, 16))
      continue;
    // Tested before the store, which keeps the index within bytes; a ninth number is an error, not
    // ignored.
    if (count == 8)
      throw CKawException(kawProgramId, kStrProgramId, text.c_str());
    // Larger numbers are cut and not refused: 1234 hexadecimal is stored as 34.
    bytes[count++] = static_cast<uint8_t>(value & 0xFF);
  }
  if (count != 8)
    throw CKawException(kawProgramId, kStrProgramId, text.c_str());
  std::memcpy(programId, bytes, sizeof bytes);
}

// The code is an index into kBufferSizes, hence the range check first. Code 4 gives 22 bytes and
// code 15 gives 210.
int CCodeGenerator::DecodeBufferSize(int code) {
  if (code < 0 || code > 15)
    throw CKawException(kawOutOfRange, kStrListPosition, code, 16);
  return kBufferSizes[code];
}

CCodeGenerators::CCodeGenerators() {
  Add(new AnsiC(AnsiCBuild::OfLibrary(nxThisModule().Name())));
}

CCodeGenerators::~CCodeGenerators() {
  generators.clear();
}

// The pointer must come from new, be registered once and not be null: a unique_ptr deletes it with
// the registry, and Find dereferences each entry.
bool CCodeGenerators::Add(CCodeGenerator* generator) {
  generators.emplace_back(generator);
  return true;
}

// The registry keeps ownership; the result is valid only as long as the registry lives.
CCodeGenerator* CCodeGenerators::GetAt(int index) const {
  if (index < 0 || index >= GetCount())
    return nullptr;
  return generators[static_cast<size_t>(index)].get();
}

// A null name is compared as "", so it can match only a generator with an empty name.
CCodeGenerator* CCodeGenerators::Find(const char* wanted) const {
  for (const auto& generator : generators)
    if (plat::EqualsNoCase(generator->GetName(), wanted ? wanted : ""))
      return generator.get();
  return nullptr;
}
