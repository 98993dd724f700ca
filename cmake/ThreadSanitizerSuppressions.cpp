// Compiled into every program of a ThreadSanitizer build (cmake/OrvexOptions.cmake): what the
// sanitizer leaves out of its reports. The OpenGL ES driver (Mesa's software rasteriser and the
// code generator under it) is not instrumented and synchronises its worker threads with its own
// futex-based fences, which the sanitizer does not see; it would take the driver's own setting up
// and tearing down of its locks and queues for races. Only frames inside the driver's libraries
// match: a race with engine code on both sides is still reported.
extern "C" const char* __tsan_default_suppressions()
{
    return "race:swrast_dri.so\n"
           "race:libLLVM\n"
           "race:libgallium\n"
           "race:libglapi.so\n"
           "race:libEGL_mesa.so\n"
           "mutex:swrast_dri.so\n"
           "deadlock:swrast_dri.so\n";
}
