// The code generator tests' devices.
#include "builder/tests/codegen_support.h"

#include <gtest/gtest.h>

#include "platform/text_file.h"

namespace codegen_test {

// A missing framework is recorded as a failure but does not stop the test, because gtest's ASSERT
// macros cannot be used in a function that returns a value.
CTarget InstalledTarget(int type) {
  CTargets targets;
  targets.SetCurrent(type);
  CTarget target;
  EXPECT_TRUE(targets.GetCurrent(&target)) << "no framework of type " << type << " installed";
  return target;
}

// Searches the joined text, so the wanted text may span several lines.
bool Holds(const StringList& lines, const std::string& text) {
  return Device::Text(lines).find(text) != std::string::npos;
}

// Sets up everything except the attachment: a test must call Attach, Read or Generate before it
// relies on the generator knowing the device. Seed and clock are fixed so that generated text is
// the same on every run.
Device::Device(int targetType, const AnsiCBuild& build)
    : target(InstalledTarget(targetType)), generator(std::make_unique<AnsiC>(build)) {
  preferences.SetOutputFolder(output.Path(""));
  preferences.SetModelFile("/home/dev/model.kx");
  signatures.Seed(1);
  generator->SetSignatureSource(&signatures);
  generator->SetClock([] { return builder_test::kFixedTime; });
  // The communication parameters a Brevik pipeline hands the generator.
  ByteList parameters;
  // Sixteen bytes, 0x10 to 0x1F, since GetCommParameters refuses any other count.
  for (int i = 0; i < 16; ++i)
    parameters.AddTail(static_cast<uint8_t>(0x10 + i));
  generator->SetCommParameters(parameters);
  // The context points at members of this Device, so it is valid as long as the Device lives and
  // stays in place.
  context.console = &console;
  context.preferences = &preferences;
  context.interfaceModel = &xif;
  context.typeInfo = &kxt;
  context.fileAccess = &access;
  context.target = &target;
}

Device::Device(const std::string& name, int targetType, const AnsiCBuild& build)
    : Device(targetType, build) {
  const std::string base = builder_test::DataPath("codegen/" + name);
  EXPECT_TRUE(kxt.Read((base + ".kxt").c_str())) << name;
  EXPECT_TRUE(xif.Read(&console, (base + ".xif").c_str(), builder_test::kInterfaceFile)) << name;
  // The program ID the wizard sends is the device's.
  preferences.SetProgramID(xif.programId.Get());
  EvaluateFileAccess();
  console.Take();
}

// The version line is put in front here, so callers pass the records alone. File access is
// evaluated after the table is read, because it depends on the variables, and the generator is
// attached last; a writer can be called straight afterwards.
void Device::Read(const std::string& kxtText) {
  const std::string path = input.Write("device.kxt", "VERSION 2 2\n" + kxtText);
  EXPECT_TRUE(kxt.Read(path.c_str())) << kxtText;
  xif.programId.Set("9F:FF:FF:05:00:0A:04:01");
  xif.selfDoc.Set("&3.4@0,1 a device");
  preferences.SetProgramID(xif.programId.Get());
  EvaluateFileAccess();
  Attach();
  console.Take();
}

void Device::EvaluateFileAccess() {
  // A device whose variables fit no method keeps the method undecided.
  access = CFileAccessPrefs();
  // The object is assigned to, not replaced, so the context's pointer to it stays good across
  // repeated evaluations. The required space is set again each time because the reset discards it.
  access.Evaluate(&console, &preferences, &kxt, nullptr, CFileAccessPrefs::kNoFirmware, true);
  access.SetRequiredSpace(120);
}

void Device::Attach() {
  generator->Attach(&context);
}

bool Device::Generate() {
  return generator->Generate(&context);
}

std::string Device::Text(const StringList& lines) {
  std::string text;
  for (const std::string& line : lines)
    text += line + "\n";
  return text;
}

std::string Device::File(const std::string& name) const {
  std::string text;
  plat::ReadFileText(output.Path(name), text);
  return text;
}

} // namespace codegen_test
