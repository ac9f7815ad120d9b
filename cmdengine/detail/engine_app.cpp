// The library's application object: it makes the one engine object of the process when the
// library is loaded and deletes it when the library goes.
#include "cmdengine/detail/cmx_engine.h"

namespace {

class CCmxDllApp {
public:
  CCmxDllApp() {
    if (!engine_)
      engine_ = new CCmxCmx; // registers itself as the library's service
  }
  ~CCmxDllApp() {
    delete engine_;
    engine_ = nullptr;
  }

private:
  CCmxCmx* engine_ = nullptr;
};

CCmxDllApp theApp;

} // namespace
