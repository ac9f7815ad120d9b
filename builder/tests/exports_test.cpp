// The builder libraries as the wizard meets them: each exports its service table and the helper
// classes, and nothing else of its model; gen_brevik's classes work from another program with
// their texts from gen_brevik's own table.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "builder/common/string_enum.h"
#include "builder/common/symbol_table.h"
#include "builder/project/kaw_exception.h"
#include "platform/module.h"

namespace {

TEST(BuilderExports, TheLinkedClassesComeFromGenBrevik) {
  // This program's own string table has no builder texts, and it is current.
  plat::ModuleScope guard(nxThisModule());
  CKawException e(kawUninitialized, 5);
  EXPECT_EQ(e.GetText(), "An uninitialized property has been queried [BVK#4]");

  CStringEnum list("a;b", ";");
  std::string item;
  ASSERT_TRUE(list.GetElement(1, item));
  EXPECT_EQ(item, "b");
  CSymbolTable symbols;
  EXPECT_FALSE(symbols.Read("/no/such/server.sym"));
}

TEST(BuilderExports, EachLibraryExportsItsTableAndTheHelperClasses) {
  const char* const exported[] = {"CmxInterface", "_ZN11CStringEnumC1Ev", "_ZN12CSymbolTableC1Ev",
                                  "_ZN13CKawExceptionC1Ev", "_ZN13CCapabilitiesC1Ev"};
  const char* const hidden[] = {"_ZN12CPreferencesC1Ev", "_ZN8CTargetsC1Ev",
                                "_ZN15CBuilderConsole5errorEiPKcz",
                                "_ZN17CBuilderInterface15MessageCallbackEiPKc"};
  for (const char* name : {"gen_tarvo", "gen_brevik", "gen_quendel"}) {
    std::string path = std::string(NEXORA_BUILD_DIR) + "/lib/lib" + name + ".so";
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    for (const char* symbol : exported)
      EXPECT_NE(dlsym(library, symbol), nullptr) << name << " " << symbol;
    for (const char* symbol : hidden)
      EXPECT_EQ(dlsym(library, symbol), nullptr) << name << " " << symbol;
    dlclose(library);
  }
}

} // namespace
