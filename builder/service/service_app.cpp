// The library's application object and the build it is, compiled into each builder library
// with the configuration of that library.
#include "builder/service/builder_interface.h"
#include "platform/dynamic_library.h"

const BuildConfiguration& ThisBuild() {
  return NEXORA_BUILDER_CONFIGURATION;
}

CServiceApp::CServiceApp()
    : builderInterface(ThisBuild(), CBuilderInterface::ModuleNameOf(plat::ModulePath(
                                        reinterpret_cast<const void*>(&ThisBuild)))) {}

namespace {
CServiceApp theApp;
}
