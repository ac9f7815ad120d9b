// A library with nothing in it but its version record.
int uictestToolProbe() {
  return 1;
}
