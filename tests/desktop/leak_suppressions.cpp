// Allocations the system libraries under the window path keep for the process (D-Bus,
// which SDL's video start touches): not ours, and not freed by design.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
