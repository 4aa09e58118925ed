// Qt's font database keeps fontconfig's patterns and caches for the life of the process;
// the leak checker of the sanitizer build is told that those belong to the system library.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
