// LeakSanitizer (clang 14) misreads the dynamic-TLS bookkeeping of glibc 2.36 once the GL driver's modules
// have been loaded: at exit its thread walk may follow a garbage block address and crash instead of
// reporting. Not tracking __tls_get_addr avoids that; the leak check itself stays on. Settings given in
// ASAN_OPTIONS still take precedence.
extern "C" const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0:detect_leaks=1:strict_string_checks=1";
}

extern "C" const char* __ubsan_default_options()
{
    return "print_stacktrace=1";
}

// fontconfig 2.14 loses a few bytes of its own while parsing the system configuration, once per process.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
