// BuildConfiguration: what sets the three builder libraries apart, one constant for each: its
// name and target type, its command table and the ids its setters take, its description lines,
// the macros its compiles define and the pipelines it holds.
#pragma once
#include <span>

#include "builder/service/commands.h"

class CBuilder;

struct BuildConfiguration {
  /// A framework's pipeline: the build result, 0 or 100.
  using Pipeline = int (CBuilder::*)();

  const char* libraryName;            // the module name that selects the target type
  int targetType;                     // 1 Brevik, 2 Tarvo, 3 Dorv
  const CCommands::Row* commands;     // the command table
  std::span<const int> stringOptions; // the ids SetOptionString takes
  std::span<const int> numberOptions; // the ids SetOptionNumber takes
  bool descriptionLines;              // help texts -1 and -2 of command 0 exist
  const char* predefinedMacros;       // defined by every compile, split at ",; \t"
  Pipeline pipelines[3];              // by target type 1 to 3; null where not offered

  /// The pipeline of a target type 1 to 3, null for any other type or where none is offered.
  Pipeline GetPipeline(int type) const {
    return type >= 1 && type <= 3 ? pipelines[type - 1] : nullptr;
  }
};

// The three builds; the Tarvo build's constant lives with its pipeline in gen_tarvo alone.
extern const BuildConfiguration kTarvoBuild;
extern const BuildConfiguration kBrevikBuild;
extern const BuildConfiguration kQuendelBuild;

/// The configuration of the library this is compiled into.
const BuildConfiguration& ThisBuild();
