// Command lines as a console client sends them: framing, command split, the argument parsers of "touch" and
// "resolution", and uploads written into a scratch writable folder.
#include "engine/director/Console.h"
#include "engine/platform/PlatformPaths.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace
{

// Made once per process and removed when it ends (emptied after every input).
struct ScratchFolder
{
    std::string path;
    ScratchFolder()
    {
        char name[] = "/tmp/qx-fuzz-console-XXXXXX";
        if (const char* made = mkdtemp(name))
            path = std::string(made) + "/";
    }
    ~ScratchFolder()
    {
        if (!path.empty())
            rmdir(path.c_str());
    }
};

const std::string& scratchFolder()
{
    static ScratchFolder folder;
    return folder.path;
}

void emptyFolder(const std::string& folder)
{
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return;
    while (dirent* entry = readdir(dir))
    {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            unlink((folder + name).c_str());
    }
    closedir(dir);
}

void upload(engine::Console& console, const std::string& rest)
{
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0)
        return;
    const std::string bytes = rest + "\n";
    if (write(pair[1], bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()))
    {
        shutdown(pair[1], SHUT_WR);
        console.commandUpload(pair[0]);
    }
    close(pair[0]);
    close(pair[1]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& folder = scratchFolder();
    if (folder.empty() || !engine::PlatformPaths::setWritablePath(folder))
        return 0;
    static engine::Console* console = new engine::Console();

    engine::Console::LineBuffer buffer;
    std::string line;
    // Bytes arrive in pieces of any size; cut them where the input says.
    size_t offset = 0;
    while (offset < size)
    {
        const size_t piece = 1 + data[offset] % 64;
        const size_t take = piece < size - offset ? piece : size - offset;
        buffer.pending.append(reinterpret_cast<const char*>(data) + offset, take);
        offset += take;
        for (;;)
        {
            const engine::Console::LineResult result = engine::Console::takeLine(buffer, line);
            if (result == engine::Console::LineResult::NEED_MORE)
                break;
            if (result == engine::Console::LineResult::TOO_LONG)
                continue;
            if (line.size() > engine::Console::kMaxLineLength)
                std::abort();
            std::string command;
            std::string arguments;
            engine::Console::splitCommandLine(line, command, arguments);
            if (command == "touch")
            {
                std::vector<engine::Console::TouchStep> steps;
                if (engine::Console::planTouch(arguments, steps) == engine::Console::TouchParse::OK &&
                    steps.size() > static_cast<size_t>(engine::Console::kMaxSwipeLength) + 2)
                {
                    std::abort();
                }
            }
            else if (command == "resolution")
            {
                int width = 0, height = 0, policy = 0;
                if (engine::Console::parseResolution(arguments, width, height, policy) &&
                    (width <= 0 || height <= 0 || policy < 0 || policy > 4))
                {
                    std::abort();
                }
            }
            else if (command == "upload")
            {
                upload(*console, arguments);
            }
            for (const std::string& piece : engine::Console::splitBySpace(arguments))
                engine::Console::isFloat(piece);
        }
        if (buffer.pending.size() > engine::Console::kMaxLineLength)
            std::abort();
    }
    emptyFolder(folder);
    return 0;
}
