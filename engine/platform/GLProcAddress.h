#pragma once

namespace engine
{

using GLProc = void (*)();

// The entry point of a GL ES extension function, looked up through EGL (the same for the window's SDL context
// and the headless one); null when the driver has none. Query the extension before calling it.
GLProc getGLProcAddress(const char* name);

} // namespace engine
