/*
 * Checks that string loads use the module that the innermost ModuleScope made current on the
 * calling thread, and that leaving a scope brings back the previous one.
 */
#include "platform/module.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

const plat::StringEntry kOther[] = {{1, "other first"}};

TEST(Module, LoadsFromTheCurrentModuleOnly) {
  EXPECT_EQ(plat::LoadString(1), "") << "no module is current outside a guard";
  {
    plat::ModuleScope scope(nxThisModule());
    EXPECT_EQ(plat::LoadString(1), "first text");
    EXPECT_EQ(plat::LoadString(3), "third");
    EXPECT_EQ(plat::LoadString(2), "") << "an id that is not in the table gives an empty text";
    plat::Module other("other", kOther, 1);
    {
      plat::ModuleScope inner(other);
      EXPECT_EQ(plat::LoadString(1), "other first");
    }
    EXPECT_EQ(plat::LoadString(1), "first text") << "the guard restores the previous module";
  }
  EXPECT_EQ(plat::CurrentModule(), nullptr);
}

TEST(Module, CurrentModuleIsPerThread) {
  plat::ModuleScope scope(nxThisModule());
  // Starting from a non-null pointer means that the null checked below can only have come from the
  // new thread, which join waits for.
  const plat::Module* seen = &nxThisModule();
  std::thread([&] { seen = plat::CurrentModule(); }).join();
  EXPECT_EQ(seen, nullptr);
}

} // namespace
