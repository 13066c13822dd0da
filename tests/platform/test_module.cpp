// A tiny loadable module for the library service's tests.
extern "C" __attribute__((visibility("default"))) int zr_test_module_answer() { return 42; }
