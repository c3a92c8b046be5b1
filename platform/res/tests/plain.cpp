// A library without resources.
extern "C" __attribute__((visibility("default"))) int VrnlResPlain() {
  return 0;
}
