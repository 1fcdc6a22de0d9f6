#pragma once

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

namespace engine
{
namespace glext
{

// Entry points of the OES extensions the renderer uses. They are looked up through EGL once a context is
// current, and only when the driver lists the extension; until then (or without it) they stay null.
extern PFNGLGENVERTEXARRAYSOESPROC genVertexArrays;
extern PFNGLBINDVERTEXARRAYOESPROC bindVertexArray;
extern PFNGLDELETEVERTEXARRAYSOESPROC deleteVertexArrays;
extern PFNGLMAPBUFFEROESPROC mapBuffer;
extern PFNGLUNMAPBUFFEROESPROC unmapBuffer;

// Reads the current context's extension text and looks the entry points up. Safe to call again (a new
// context re-reads the text). Returns false when no context is current.
bool load();
// True once load() has succeeded.
bool isLoaded();

// True when the extension's entry points were found.
bool hasVertexArrayObject();
bool hasMapBuffer();

// The renderer, the texture atlas and the state cache take their vertex-array-object paths only when the
// configuration reports shareable VAOs and the entry points were found.
bool useVertexArrayObjects();

// True when the extension name appears as a whole word in the current context's extension text.
bool hasExtension(const char* name);

} // namespace glext
} // namespace engine
