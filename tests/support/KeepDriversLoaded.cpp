// Mesa's GL driver, when unloaded at exit, leaves its one-time allocations behind as "leaks" from an
// unknown module. Keeping every shared object mapped until the process ends lets LeakSanitizer
// attribute them properly (and report nothing).
extern "C" int dlclose(void*)
{
    return 0;
}
