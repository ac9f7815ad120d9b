// The banner clock, the signature generator and the bit-field prefix registry.
#include "builder/codegen/generation_sources.h"

#include <algorithm>

#include "platform/strings.h"

CBannerClock::~CBannerClock() = default;

std::time_t CBannerClock::Now() const {
  return std::time(nullptr);
}

CSignatureSource& CSignatureSource::Library() {
  static CSignatureSource source;
  return source;
}

CSignatureSource::CSignatureSource() : state(static_cast<uint32_t>(std::time(nullptr))) {}

CSignatureSource::~CSignatureSource() = default;

void CSignatureSource::Seed(unsigned seed) {
  state = seed;
}

unsigned CSignatureSource::Next() {
  // The run-time library's linear congruential generator, which the signature always came
  // from: the high half of the state, 15 bits.
  state = state * 214013u + 2531011u;
  return (state >> 16) & 0x7FFFu;
}

CBitfieldPrefixes::~CBitfieldPrefixes() = default;

std::string CBitfieldPrefixes::Make(const std::string& fieldName) {
  std::string name = plat::ToUpper(fieldName);
  bool standard = false;
  for (const char* prefix : {"SNVT_", "UNVT_", "SCPT_", "UCPT_"})
    if (name.starts_with(prefix)) {
      name.erase(0, 5);
      standard = true;
      break;
    }
  if (!standard && name.starts_with("VYN"))
    name.erase(0, 3);
  std::erase_if(name, [](char c) { return c == '.' || c == '_'; });

  std::string prefix = name;
  while (std::find(used.begin(), used.end(), prefix) != used.end())
    prefix = name + plat::Format("_%X", counter++);
  used.push_back(prefix);
  return prefix;
}

void CBitfieldPrefixes::Reset() {
  used.clear();
  counter = 0;
}
