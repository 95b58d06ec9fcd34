// Leaks that are not ours, for AddressSanitizer builds of the server tests:
// libpqxx 6.4 drops a libpq result when the server goes away in the middle of
// a query (the lost-server test provokes exactly that).
extern "C" const char* __lsan_default_suppressions() { return "leak:libpq.so\n"; }
