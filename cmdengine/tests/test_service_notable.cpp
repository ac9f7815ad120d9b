// A test library that exports no table of its own but links a library that does.
extern "C" __attribute__((visibility("default"))) int nxNoTable() {
  return 0;
}
