// Command lines as a console client sends them: framing, command split, the argument parsers of "touch" and
// "resolution", and uploads written into a scratch writable folder.
#include "engine/director/Console.h"
#include "engine/platform/PlatformPaths.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

// Made once per process and removed when it ends (emptied after every input). In memory where the system
// offers it: an upload is written and synced to a disk otherwise, which is most of the cost of a run.
struct ScratchFolder
{
    std::string path;
    ScratchFolder()
    {
        std::string name =
            std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/qx-fuzz-console-XXXXXX";
        if (const char* made = mkdtemp(name.data()))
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

// The upload's line read whole and in pieces of 1 to 7 bytes gives the same upload; a finished one is
// written.
void upload(engine::Console& console, const std::string& rest)
{
    using Step = engine::Console::Upload::Step;
    const std::string bytes = rest + "\n";
    const size_t cap = 1024; // lines are shorter than four times that: some uploads pass it
    engine::Console::Upload whole;
    const size_t used = engine::Console::readUpload(whole, bytes.data(), bytes.size(), cap);
    if (used > bytes.size() || whole.contents.size() > cap)
        std::abort();
    engine::Console::Upload pieces;
    size_t at = 0;
    while (at < bytes.size() && (pieces.step == Step::NAME || pieces.step == Step::DATA))
    {
        const size_t piece =
            std::min<size_t>(1 + static_cast<unsigned char>(bytes[at]) % 7, bytes.size() - at);
        const size_t taken = engine::Console::readUpload(pieces, bytes.data() + at, piece, cap);
        if (taken > piece)
            std::abort();
        at += taken;
    }
    // One over the cap stops where it passes it, which depends on the pieces.
    if (pieces.step != whole.step || pieces.name != whole.name ||
        (whole.step != Step::TOO_LARGE && (pieces.contents != whole.contents || at != used)))
    {
        std::abort();
    }
    engine::Console::endUpload(whole);
    if (whole.step == Step::DONE)
        console.writeUpload(whole);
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
