// Preloaded into the game by bench/resize_burst.sh: a line per whole frame presented (SDL_GL_SwapWindow),
// "SECONDS WIDTHxHEIGHT X,Y,W,H" on the system clock (as bash's EPOCHREALTIME): the size of the window's
// buffers as the GL driver has them (GLX) and the viewport the frame ended with (where the game placed its
// picture, which tells the window size it was laid out for), into the file $QX_SWAP_LOG. Frames presented
// in part (copied boxes) do not pass here.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

typedef struct SDL_Window SDL_Window;

void SDL_GL_SwapWindow(SDL_Window* window)
{
    static void (*swap)(SDL_Window*);
    static void* (*address)(const char*);
    static void* (*currentDisplay)(void);
    static unsigned long (*currentDrawable)(void);
    static void (*queryDrawable)(void*, unsigned long, int, unsigned int*);
    static void (*getIntegers)(unsigned int, int*);
    static int out = -2;
    if (out == -2)
    {
        swap = (void (*)(SDL_Window*))dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
        address = (void* (*)(const char*))dlsym(RTLD_NEXT, "SDL_GL_GetProcAddress");
        currentDisplay = (void* (*)(void))address("glXGetCurrentDisplay");
        currentDrawable = (unsigned long (*)(void))address("glXGetCurrentDrawable");
        queryDrawable = (void (*)(void*, unsigned long, int, unsigned int*))address("glXQueryDrawable");
        getIntegers = (void (*)(unsigned int, int*))address("glGetIntegerv");
        const char* path = getenv("QX_SWAP_LOG");
        out = path ? open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644) : -1;
    }
    unsigned int width = 0;
    unsigned int height = 0;
    if (currentDisplay && currentDrawable && queryDrawable && currentDisplay() && currentDrawable())
    {
        queryDrawable(currentDisplay(), currentDrawable(), 0x801D, &width);
        queryDrawable(currentDisplay(), currentDrawable(), 0x801E, &height);
    }
    int viewport[4] = {0, 0, 0, 0};
    if (getIntegers)
        getIntegers(0x0BA2, viewport);
    swap(window);
    if (out >= 0)
    {
        struct timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        char line[96];
        int length = snprintf(line, sizeof line, "%ld.%06ld %ux%u %d,%d,%d,%d\n", (long)now.tv_sec,
                              now.tv_nsec / 1000, width, height, viewport[0], viewport[1], viewport[2],
                              viewport[3]);
        if (write(out, line, (size_t)length) < 0)
            out = -1;
    }
}
