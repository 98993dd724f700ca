#pragma once
// What the GL driver is and can do, asked once when the OpenGL ES device starts and written into
// the capabilities record (GetGraphicsCaps(), its OpenGL section GraphicsCapsGLES). Every later
// decision of the OpenGL ES layer tests a field written here. "-force-clamped" makes the device
// ignore nearly every extension and report only what its API level guarantees; "-no-extensions"
// makes every extension test answer no.
//
// The detection prints, through the console:
//   Renderer: <GL_RENDERER>
//   Vendor:   <GL_VENDOR>
//   Version:  <GL_VERSION>
//   GLES:     <major number of an "OpenGL ES" version string, else 0>
// followed by the extension list.

#include "Runtime/GfxDevice/GraphicsCaps.h"

#include <string>

class GLWrapperGLES;

// Fills the record; the API level goes in as requested and comes out as created.
void DetectGLESCaps(GLWrapperGLES& gl, GraphicsCaps& caps, int& apiLevel);
// Whether the detection prints the driver's whole extension list: with "-verbose" on the command
// line, or once set here; otherwise it prints how many extensions there are.
void SetPrintGLExtensionList(bool print);
// After the format tables are built: which render-texture formats can be rendered to, probing
// the driver for those the rules leave open.
void DetectRenderTextureFormats(GLWrapperGLES& gl, GraphicsCaps& caps);
// Whether a 16 x 16 texture of the format is a complete colour attachment. Leaves framebuffer 0
// bound and no GL object behind.
bool ProbeRenderTextureFormat(GLWrapperGLES& gl, int renderTextureFormat);

// The OpenGL section detected last; null before any detection.
const GraphicsCapsGLES* GetGraphicsCapsGLES();

// The rules that more than one decision shares.
bool HasRGTextures(const GLWrapperGLES& gl, int apiLevel, bool clamped);
bool HasMultisampledRenderToTexture(const GLWrapperGLES& gl, bool clamped);
bool HasS3TC(const GLWrapperGLES& gl, bool clamped);
bool HasTextureStorage(const GLWrapperGLES& gl, int apiLevel, bool clamped, int glesVersionNumber);
bool HasDrawBuffers(const GLWrapperGLES& gl, int apiLevel);

// The parts of the version string: the major number of "OpenGL ES <n.m> [driver]" (else 0), the
// driver text after it (else "n/a") and the API-version text ("OpenGL " is put in front of a
// string that does not start with "OpenGL").
struct GLVersionStringParts
{
    int glesVersionNumber;
    std::string driverVersion;
    std::string apiVersion;
};
GLVersionStringParts ParseGLVersionString(const std::string& version);

// The API level a desktop context offers for its version (6 to 13).
int DesktopLevelForVersion(int major, int minor);
// The video memory estimate: physical memory rounded up to a power of two, a quarter of it.
int VideoMemoryForPhysicalMemory(int physicalMB);
