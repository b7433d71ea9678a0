// LeakSanitizer suppressions compiled into every test executable.
//
// fontconfig keeps a few blocks from parsing the system configuration for the whole process and
// never frees them; every suite that realises a real face would otherwise fail under LSan.
// The symbol is looked up by the sanitizer runtime at exit, so it must live in the executable
// itself: the support library hands this file to each suite as a source of its own.
extern "C" const char* __lsan_default_suppressions();

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
