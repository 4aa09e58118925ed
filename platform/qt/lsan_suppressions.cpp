// Memory that system libraries under Qt keep until the process ends, which the leak checker of
// the sanitizer build is told belongs to them: Qt's font database keeps fontconfig's patterns
// and caches, and the desktop session's D-Bus connection keeps a buffer that libdbus frees
// only at its own shutdown, which a program never calls. Linked into the desktop program, the
// batch program that draws with the system's fonts, and the Qt tests of that build.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n"
         "leak:libdbus-1.so\n";
}
