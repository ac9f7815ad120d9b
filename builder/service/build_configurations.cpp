// The configurations of gen_brevik and gen_quendel. gen_quendel's Dorv pipeline is not built
// yet, so it reports its framework as not supported.
#include "builder/pipeline/builder.h"
#include "builder/service/build_configuration.h"

namespace {

// The option ids their setters take; keep them in step with the setters' tables.
constexpr int kBrevikStrings[] = {0, 1, 2, 3, 4, 5, 6, 9, 10, 11, 15, 17, 22, 39, 40, 41, 42};
constexpr int kQuendelStrings[] = {0, 1, 2, 3, 4, 5, 6, 9, 10, 11, 15, 17, 22};
constexpr int kServerNumbers[] = {8, 12, 20, 21};

} // namespace

constinit const BuildConfiguration kBrevikBuild = {
    "gen_brevik",   1,     CCommands::kBrevikTable, kBrevikStrings,
    kServerNumbers, false, "_BREVIK;_MODEL_FILE",   {&CBuilder::BuildBrevik, nullptr, nullptr}};

constinit const BuildConfiguration kQuendelBuild = {
    "gen_quendel",  3,     CCommands::kQuendelTable, kQuendelStrings,
    kServerNumbers, false, "_QUENDEL;_MODEL_FILE",   {&CBuilder::BuildBrevik, nullptr, nullptr}};
