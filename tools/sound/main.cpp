// qxsynth: renders a sound source to a .wav file, or to an .mp3 through Debian's lame encoder.
//
//   qxsynth SOURCE OUTPUT.wav|OUTPUT.mp3
#include "tools/sound/Song.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

extern char** environ;

namespace
{

bool endsWith(const std::string& s, const std::string& tail)
{
    // The size test comes first, because the subtraction would wrap around for a string shorter
    // than the tail.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

bool writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    // Closing flushes what is still buffered, so a full disk may show up only then; the stream is
    // checked again after it.
    return out && (out << bytes) && (out.close(), !out.fail());
}

// Runs lame directly (no shell), so file names are passed as they are.
bool encodeMp3(const std::string& wav, const std::string& mp3)
{
    // Asks for mono at 96 kbit/s. The list must end with a null pointer, and the file name
    // pointers stay valid because both strings outlive the call.
    const char* argv[] = {"lame", "--quiet",        "-m",        "m",         "-b",
                          "96",   "--noreplaygain", wav.c_str(), mp3.c_str(), nullptr};
    pid_t pid = 0;
    // Searches PATH for lame and returns an error number rather than setting errno. A program that
    // cannot be started may instead show up below as a child exiting with 127.
    if (posix_spawnp(&pid, "lame", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0)
    {
        std::fprintf(stderr, "qxsynth: cannot run lame (Debian package lame; run scripts/setup)\n");
        return false;
    }
    int status = 0;
    // Waiting also reaps the child. Only a normal exit with status 0 counts; death by a signal is
    // a failure too.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    {
        std::fprintf(stderr, "qxsynth: lame failed on %s\n", wav.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // The count is tested first, so argv[2] exists when its ending is checked. Endings are
    // case-sensitive. Wrong usage exits with 2, other failures with 1.
    if (argc != 3 || !(endsWith(argv[2], ".wav") || endsWith(argv[2], ".mp3")))
    {
        std::fprintf(stderr, "usage: qxsynth SOURCE OUTPUT.wav|OUTPUT.mp3\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in)
    {
        std::fprintf(stderr, "%s: cannot read\n", argv[1]);
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    tools::Song song;
    std::string error;
    if (!song.parse(text.str(), argv[1], error))
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const std::string out = argv[2];
    const std::string wav = tools::wavFile(song.render(), song.sampleRate());
    // Written under a temporary name and renamed, so an interrupted build leaves no half file.
    const std::string tmpWav = out + ".tmp.wav";
    if (!writeFile(tmpWav, wav))
    {
        std::fprintf(stderr, "qxsynth: cannot write %s\n", tmpWav.c_str());
        return 1;
    }
    bool ok = true;
    if (endsWith(out, ".mp3"))
    {
        const std::string tmpMp3 = out + ".tmp.mp3";
        // The rename runs only after a successful encode, so a failed one leaves an existing
        // output untouched. Both temporary files are then removed either way; after a successful
        // rename the second is already gone.
        ok = encodeMp3(tmpWav, tmpMp3) && std::rename(tmpMp3.c_str(), out.c_str()) == 0;
        std::remove(tmpWav.c_str());
        std::remove(tmpMp3.c_str());
    }
    else
    {
        ok = std::rename(tmpWav.c_str(), out.c_str()) == 0;
    }
    if (!ok)
        std::fprintf(stderr, "qxsynth: cannot write %s\n", out.c_str());
    return ok ? 0 : 1;
}
