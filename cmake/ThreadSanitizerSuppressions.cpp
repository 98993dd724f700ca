// Compiled into every program of a ThreadSanitizer build (cmake/OrvexOptions.cmake): what the
// sanitizer leaves out of its reports. The OpenGL ES driver (Mesa's software rasteriser and the
// code generator under it) and the Vulkan driver (Mesa's lavapipe, which the Metal-shaped layer
// draws through) are not instrumented and synchronise their worker threads with their own
// futex-based fences, which the sanitizer does not see; it would take the drivers' own setting up
// and tearing down of their locks and queues for races. Only frames inside the drivers' libraries
// match: a race with engine code on both sides is still reported.
extern "C" const char* __tsan_default_suppressions()
{
    return "race:swrast_dri.so\n"
           "race:libLLVM\n"
           "race:libgallium\n"
           "race:libglapi.so\n"
           "race:libEGL_mesa.so\n"
           "race:libvulkan_lvp.so\n"
           "mutex:swrast_dri.so\n"
           "deadlock:swrast_dri.so\n";
}
