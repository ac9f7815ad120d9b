// The configuration of gen_quendel, which alone holds the Dorv pipeline, beside the Brevik one.
#include "builder/pipeline/builder.h"
#include "builder/service/build_configuration.h"

namespace {

// The option ids its setters take; keep them in step with the setters' tables.
constexpr int kQuendelStrings[] = {0, 1, 2, 3, 4, 5, 6, 9, 10, 11, 15, 17, 22};
constexpr int kQuendelNumbers[] = {8, 12, 20, 21};

} // namespace

constinit const BuildConfiguration kQuendelBuild = {
    "gen_quendel",
    3,
    CCommands::kQuendelTable,
    kQuendelStrings,
    kQuendelNumbers,
    false,
    "_QUENDEL;_MODEL_FILE",
    {&CBuilder::BuildBrevik, nullptr, &CBuilder::BuildDorv}};
