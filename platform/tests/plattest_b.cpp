// Test library that links the probe's library but defines no probe itself.
extern "C" const int nxProbe;
extern "C" __attribute__((visibility("default"))) int nxReadProbe() {
  return nxProbe;
}
