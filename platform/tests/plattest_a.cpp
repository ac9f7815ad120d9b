// Test library that defines the probe symbol.
extern "C" __attribute__((visibility("default"))) const int nxProbe = 42;
