// uicommon's application object: it chooses the language library when uicommon is loaded into a
// process and frees it when uicommon goes.
#include "platform/module.h"
#include "uicommon/language_loader.h"

namespace {

class CUicDll {
public:
  CUicDll() { InitInstance(); }
  ~CUicDll() { ExitInstance(); }
  CUicDll(const CUicDll&) = delete;
  CUicDll& operator=(const CUicDll&) = delete;

  void InitInstance() {
    plat::ModuleScope scope(nxThisModule());
    m_loader.Load("Uic", 0);
  }
  void ExitInstance() { m_loader.Free(); }

private:
  CLanguageLoader m_loader;
};

CUicDll theDll;

} // namespace
