// Sessions on the command engine with the example, their lines assembled from the pieces a
// compiler sends.
#include "examples/tests/example_session.h"

#include <fstream>
#include <iterator>

#include "cmdengine/cmx_client.h"

namespace example_test {
namespace {

// Runs a service on the command engine and gathers what it reports into a Session that tests can
// query. RunService points gSession at its local result, and Collect, the engine's callback, joins
// message pieces in gPending and appends each finished line there. This shared state allows one
// session at a time.
Session* gSession = nullptr;
std::string gPending; // a compiler's pieces of the line not yet complete
int gPendingLevel = 0;

void Collect(int level, const char* text) {
  if (!gSession || !text)
    return;
  // The first piece fixes the line's level; the level bits of later pieces are ignored.
  if (gPending.empty())
    gPendingLevel = level & 0x0F;
  gPending += text;
  if (!(level & CMX_MSG_COMPLETE))
    return;
  // Trailing newlines go, so Has can compare whole lines: "a\n" is stored as "a".
  while (!gPending.empty() && gPending.back() == '\n')
    gPending.pop_back();
  gSession->lines.emplace_back(gPendingLevel, gPending);
  gPending.clear();
}

} // namespace

std::string ExampleFolder() {
  return std::string(NEXORA_SOURCE_DIR) + "/examples/heating_controller";
}

std::string ModelPath() {
  return ExampleFolder() + "/heating_controller.kx";
}

std::vector<std::string> Session::Problems() const {
  std::vector<std::string> problems;
  for (const auto& line : lines)
    if (line.first != 0)
      problems.push_back(line.second);
  return problems;
}

std::vector<std::string> Session::Errors() const {
  std::vector<std::string> errors;
  for (const auto& line : lines)
    if (line.first >= 2)
      errors.push_back(line.second);
  return errors;
}

bool Session::Has(const std::string& text) const {
  for (const auto& line : lines)
    if (line.second == text)
      return true;
  return false;
}

std::string Session::Text() const {
  std::string text;
  for (const auto& line : lines)
    text += std::to_string(line.first) + " " + line.second + "\n";
  return text;
}

Session RunService(const std::string& service, const std::vector<std::string>& words) {
  Session session;
  gSession = &session;
  // Drops an unfinished line of an earlier run, which would otherwise prefix this one's first.
  gPending.clear();
  {
    // The inner block destroys the engine while gSession is still set, so lines sent during its
    // shutdown are collected too. If Init fails, code stays -1.
    CCmxClient engine("cmdengine");
    if (engine.Init(std::string(NEXORA_BUILD_DIR) + "/share/nexora", Collect, service) == CMX_OK) {
      std::vector<std::string> copies = words;
      std::vector<char*> arguments;
      for (std::string& word : copies)
        arguments.push_back(word.data());
      // The terminating null is not counted in the argument count passed below.
      arguments.push_back(nullptr);
      session.code = engine.Execute(static_cast<int>(copies.size()), arguments.data()).code;
    }
  }
  gSession = nullptr;
  return session;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace example_test
