// A library with nothing in it but its version record, for the record reader's tests.
int plattestVersionProbe() {
  return 1;
}
