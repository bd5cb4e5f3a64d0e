// A library for the LoadLibraryA test: one C function to look up by name.
extern "C" int KivoProbeAnswer() { return 42; }
