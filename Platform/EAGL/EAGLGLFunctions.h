#pragma once
// The few GL functions the context stand-in calls itself, resolved through EGL once.

#define GL_GLES_PROTOTYPES 0
#include <GLES3/gl3.h>

struct EAGLGLFunctions
{
    PFNGLGETINTEGERVPROC glGetIntegerv;
    PFNGLBINDRENDERBUFFERPROC glBindRenderbuffer;
    PFNGLRENDERBUFFERSTORAGEPROC glRenderbufferStorage;
    PFNGLGENFRAMEBUFFERSPROC glGenFramebuffers;
    PFNGLDELETEFRAMEBUFFERSPROC glDeleteFramebuffers;
    PFNGLBINDFRAMEBUFFERPROC glBindFramebuffer;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC glFramebufferRenderbuffer;
    PFNGLBLITFRAMEBUFFERPROC glBlitFramebuffer;
    PFNGLISENABLEDPROC glIsEnabled;
    PFNGLENABLEPROC glEnable;
    PFNGLDISABLEPROC glDisable;
    PFNGLFLUSHPROC glFlush;
    PFNGLFINISHPROC glFinish;
    PFNGLREADPIXELSPROC glReadPixels;
    PFNGLPIXELSTOREIPROC glPixelStorei;
    PFNGLREADBUFFERPROC glReadBuffer;
};

// Null entries only when EGL cannot be reached.
const EAGLGLFunctions& GetEAGLGLFunctions();
