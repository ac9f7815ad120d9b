// The configuration of gen_brevik, which offers the Brevik pipeline alone.
#include "builder/pipeline/builder.h"
#include "builder/service/build_configuration.h"

namespace {

// The option ids its setters take; keep them in step with the setters' tables.
constexpr int kBrevikStrings[] = {0, 1, 2, 3, 4, 5, 6, 9, 10, 11, 15, 17, 22, 39, 40, 41, 42};
constexpr int kServerNumbers[] = {8, 12, 20, 21};

} // namespace

constinit const BuildConfiguration kBrevikBuild = {
    "gen_brevik",   1,     CCommands::kBrevikTable, kBrevikStrings,
    kServerNumbers, false, "_BREVIK;_MODEL_FILE",   {&CBuilder::BuildBrevik, nullptr, nullptr}};
