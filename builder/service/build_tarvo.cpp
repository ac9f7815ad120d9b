// The configuration of gen_tarvo, which alone holds the Tarvo pipeline, beside the Brevik one.
#include "builder/pipeline/builder.h"
#include "builder/service/build_configuration.h"

namespace {

// The option ids its setters take; keep them in step with the setters' tables.
constexpr int kTarvoStrings[] = {0,  1,  2,  3,  4,  5,  6,  9,  10, 11, 15,
                                 17, 22, 28, 31, 32, 33, 39, 40, 41, 42};
constexpr int kTarvoNumbers[] = {8, 12, 20, 21, 26, 27, 29, 30, 34, 35, 36, 37, 38};

} // namespace

constinit const BuildConfiguration kTarvoBuild = {
    "gen_tarvo",
    2,
    CCommands::kTarvoTable,
    kTarvoStrings,
    kTarvoNumbers,
    true,
    "_TARVO;_MODEL_FILE",
    {&CBuilder::BuildBrevik, &CBuilder::BuildTarvo, nullptr}};
