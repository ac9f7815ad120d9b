// CCapabilities: what a program that links a builder library asks of it: its code generators,
// the files a generator writes for a framework, and the verbosity of its preferences. Every
// query goes to the library's service object; without one the builder has no generators.
#pragma once
#include "builder/api.h"
#include "builder/common/string_enum.h"

class CTarget;

class BUILDER_API CCapabilities {
public:
  CCapabilities();
  CCapabilities(const CCapabilities& other);
  CCapabilities& operator=(const CCapabilities& other);
  virtual ~CCapabilities();

  int GetCodeGeneratorCount() const;
  /// The generator's name; "" for an index outside the registry.
  std::string GetCodeGeneratorID(int index) const;
  /// The index of the first generator of that name, ignoring case; -1 when none.
  int GetCodeGeneratorByName(const char* name) const;
  /// The files generator `index` writes for the target; empty for an index outside the registry.
  CStringEnum GetGeneratedFiles(int index, CTarget& target) const;
  int GetBuilderVerbosity() const;
};
