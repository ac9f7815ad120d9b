// The capabilities query, with the library's service object and without one.
#include "builder/service/capabilities.h"

#include <gtest/gtest.h>

#include "builder/project/targets.h"
#include "builder/service/builder_interface.h"

namespace {

TEST(Capabilities, AnswersFromTheServicesGeneratorsAndPreferences) {
  // CCapabilities takes no argument and finds the service through the static pBuilderInterface, so
  // the service must live as long as the queries.
  CBuilderInterface service(kTarvoBuild, "gen_tarvo");
  const CCapabilities capabilities;
  EXPECT_EQ(capabilities.GetCodeGeneratorCount(), 1);
  EXPECT_EQ(capabilities.GetCodeGeneratorID(0), "ANSI C");
  // An index past the end or below zero gives an empty name, not an error.
  EXPECT_EQ(capabilities.GetCodeGeneratorID(1), "");
  EXPECT_EQ(capabilities.GetCodeGeneratorID(-1), "");
  EXPECT_EQ(capabilities.GetCodeGeneratorByName("ansi c"), 0);
  // Letter case is ignored, but the whole name must match: "C" is just a part of "ANSI C" and
  // gives -1.
  EXPECT_EQ(capabilities.GetCodeGeneratorByName("C"), -1);
  CTarget target;
  service.GetTargets().SetCurrent(2);
  ASSERT_TRUE(service.GetTargets().GetCurrent(&target));
  CStringEnum files = capabilities.GetGeneratedFiles(0, target);
  EXPECT_TRUE(files.IsMember("TarvoDev.c")) << files.GetList();
  EXPECT_TRUE(capabilities.GetGeneratedFiles(1, target).GetExhausted());
  ASSERT_EQ(service.Init("root", nullptr, nullptr), CMX_OK);
  ASSERT_EQ(service.SetOptionNumber(8, 2), CMX_OK);
  // The object was made before the option was set, so the verbosity is read at the time of the
  // call.
  EXPECT_EQ(capabilities.GetBuilderVerbosity(), 2);
}

TEST(Capabilities, WithoutAServiceTheBuilderHasNoGenerators) {
  // A service left over from an earlier test would answer in place of the fallbacks checked here.
  ASSERT_EQ(CBuilderInterface::pBuilderInterface, nullptr);
  const CCapabilities capabilities;
  CTarget target;
  EXPECT_EQ(capabilities.GetCodeGeneratorCount(), 0);
  EXPECT_EQ(capabilities.GetCodeGeneratorID(0), "");
  EXPECT_EQ(capabilities.GetCodeGeneratorByName("ANSI C"), -1);
  EXPECT_TRUE(capabilities.GetGeneratedFiles(0, target).GetExhausted());
  EXPECT_EQ(capabilities.GetBuilderVerbosity(), 0);
}

} // namespace
