// Sections (each marked below as "// ---- name ----"):
//  helpers; life cycle and listening; the client loop; sending and reading;
//  command lines and their arguments; commands.
#include "engine/director/Console.h"

#include "engine/core/Configuration.h"
#include "engine/core/EventCustom.h"
#include "engine/core/EventListenerCustom.h"
#include "engine/core/Log.h"
#include "engine/core/Scheduler.h"
#include "engine/core/Utils.h"
#include "engine/director/Director.h"
#include "engine/director/EventDispatcher.h"
#include "engine/platform/Base64.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/GLView.h"
#include "engine/platform/LocalSocket.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <mutex>
#include <random>
#include <system_error>
#include <unordered_map>

namespace engine
{
// ---- helpers ----

namespace
{

constexpr const char* kPrompt = "> ";
constexpr const char* kDirectorHelp =
    "available director directives:\n"
    "\tpause, pause all scheduled timers, the draw rate will be 4 FPS to reduce CPU consumption\n"
    "\tend, exit this app.\n"
    "\tresume, resume all scheduled timers\n"
    "\tstop, Stops the animation. Nothing will be drawn.\n"
    "\tstart, Restart the animation again, Call this function only if [director stop] was called earlier\n";
constexpr const char* kTouchHelp = "available touch directives:\n"
                                   "\ttap x y: simulate touch tap at (x,y)\n"
                                   "\tswipe x1 y1 x2 y2: simulate touch swipe from (x1,y1) to (x2,y2).\n";
constexpr const char* kTouchInvalid = "touch: invalid arguments.\n";
constexpr const char* kUploadInvalidName = "upload: invalid file name!\n";
constexpr const char* kUploadCannotCreate = "can't create file!\n";
constexpr const char* kUploadFailed = "upload: transfer failed!\n";
constexpr const char* kUploadTooLarge = "upload: file too large!\n";
constexpr const char* kResolutionInvalid = "resolution: invalid arguments.\n";
constexpr const char* kLineTooLong = "Line too long\n";
constexpr const char* kUnknownCommand = "Unknown command. Type 'help' for options\n";
// A name that reaches this many bytes ends without its space: readUpload checks it at once and
// takes the next byte as data.
constexpr size_t kMaxUploadNameAttempts = 511;
// The longest wait of one loop turn; a wake-up, socket activity or a nearer deadline ends it
// sooner.
constexpr int kPollMilliseconds = 200;
// Bytes taken from one client in one turn, so that a fast sender waits its turn like the others: enough
// lines for a few hundred commands, or a block of an upload's data.
constexpr size_t kLineReadBlock = 4 * 1024;
// Also sizes the stack buffer in readFromClient, and is the least sent prefix that flush cuts off
// a client's output.
constexpr size_t kUploadReadBlock = 64 * 1024;

// A limit in seconds as a clock duration: none below zero, and one past a day is as good as a day.
std::chrono::steady_clock::duration limit(double seconds)
{
    // NaN fails the comparison and becomes 0 as well. The upper bound keeps the conversion to the
    // clock's integer ticks from overflowing: 30 stays 30 seconds, -1 gives 0 and 1e12 gives
    // 86400.
    const double bounded = seconds > 0.0 ? std::min(seconds, 86400.0) : 0.0;
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(bounded));
}

// The fill character '=' is no digit here, so a block that holds one is not plain and
// decodeUploadBlocks decodes it alone.
bool isBase64Digit(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// Decodes one stretch and appends the result, or appends nothing and returns false when contents
// would grow past maxSize. A stretch that decodes to nothing, or that the decoder rejects with a
// negative count, counts as fitting, so the upload goes on without it.
bool appendDecoded(const char* text, size_t length, std::string& contents, size_t maxSize)
{
    if (length == 0)
        return true;
    unsigned char* decoded = nullptr;
    const int n = base64Decode(reinterpret_cast<const unsigned char*>(text),
                               static_cast<unsigned int>(length), &decoded);
    const bool fits = n <= 0 || contents.size() + static_cast<size_t>(n) <= maxSize;
    if (n > 0 && fits)
        contents.append(reinterpret_cast<const char*>(decoded), static_cast<size_t>(n));
    // decoded starts as null, so this is harmless when the decoder allocated nothing; it also has
    // to run when the bytes did not fit.
    std::free(decoded);
    return fits;
}

// Each block of four characters decodes on its own (one with fill or a stray byte gives what it gives
// alone); runs of plain blocks decode alike taken together, so each run is one call. False once the
// contents would pass the cap.
bool decodeUploadBlocks(const char* text, size_t length, std::string& contents, size_t maxSize)
{
    size_t run = 0; // the plain blocks not yet decoded start here
    for (size_t block = 0; block + 4 <= length; block += 4)
    {
        if (isBase64Digit(text[block]) && isBase64Digit(text[block + 1]) && isBase64Digit(text[block + 2]) &&
            isBase64Digit(text[block + 3]))
            continue;
        // The waiting run goes in before the odd block, which keeps the bytes in order. With four
        // blocks of which only the third has fill, characters 0 to 7 are decoded together, 8 to 11
        // alone, and 12 to 15 by the call after the loop.
        if (!appendDecoded(text + run, block - run, contents, maxSize) ||
            !appendDecoded(text + block, 4, contents, maxSize))
            return false;
        run = block + 4;
    }
    return appendDecoded(text + run, length / 4 * 4 - run, contents, maxSize);
}

// At most 16385 characters, like every formatted reply.
std::string formatReply(const char* format, va_list args)
{
    char buffer[16386];
    const int n = std::vsnprintf(buffer, sizeof(buffer), format, args);
    if (n < 0)
        return std::string();
    // vsnprintf returns the length the whole text would have had, so a longer text is cut to what
    // the buffer holds beside its terminator: n = 20000 gives 16385.
    const size_t length =
        static_cast<size_t>(n) < sizeof(buffer) ? static_cast<size_t>(n) : sizeof(buffer) - 1;
    return std::string(buffer, length);
}

// Declared separately because GCC does not accept the attribute in this place on a definition. It
// lets the compiler check the arguments against the format string.
std::string formatText(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

std::string formatText(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = formatReply(format, args);
    va_end(args);
    return text;
}

std::string trim(const std::string& text)
{
    const char* space = " \t\r\n\v\f";
    const size_t first = text.find_first_not_of(space);
    // Text made of blanks alone has no first character to keep, and substr would throw on npos.
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(space);
    return text.substr(first, last - first + 1);
}

// FileUtils keeps its resolution cache to itself; the console only reads it.
struct FullPathCacheReader : FileUtils
{
    static const std::unordered_map<std::string, std::string>& of(const FileUtils* fileUtils)
    {
        // Naming the member through the derived class satisfies protected access, while the
        // resulting pointer still applies to a plain FileUtils object. The result refers to the
        // live cache, so it is to be used on the main thread, as commandFileUtils does.
        return fileUtils->*(&FullPathCacheReader::_fullPathCache);
    }
};

// Runs inside a main-thread task. The steps of one touch command share an id, which ties the
// begin, the moves and the end together into one touch. Without a view the step is dropped.
void simulateTouch(const Console::TouchStep& step, intptr_t id)
{
    GLView* view = Director::getInstance()->getOpenGLView();
    if (view == nullptr)
        return;
    intptr_t ids[1] = {id};
    float xs[1] = {step.x};
    float ys[1] = {step.y};
    switch (step.phase)
    {
    case Console::TouchStep::Phase::TAP:
        view->handleTouchesBegin(1, ids, xs, ys);
        view->handleTouchesEnd(1, ids, xs, ys);
        break;
    case Console::TouchStep::Phase::BEGIN:
        view->handleTouchesBegin(1, ids, xs, ys);
        break;
    case Console::TouchStep::Phase::MOVE:
        view->handleTouchesMove(1, ids, xs, ys);
        break;
    case Console::TouchStep::Phase::END:
        view->handleTouchesEnd(1, ids, xs, ys);
        break;
    }
}

} // namespace

// What the console thread, the main-thread tasks and the log hand-off share. Tasks keep it alive, so a task
// that runs after the console is gone still finds somewhere to leave its reply.
struct Console::Shared
{
    // A text on its way to one client. deliverReplies looks the client up by clientId, since the
    // socket number alone may have passed to another connection.
    struct Reply
    {
        int socket;
        uint64_t clientId;
        std::string text;
    };

    struct Task
    {
        int socket;
        uint64_t clientId;
        std::function<std::string()> work;
    };

    // The outcome of one file write, left by the writer thread and collected by
    // takeFinishedWrites.
    struct Written
    {
        uint64_t clientId;
        bool ok;
    };

    // Guards replies, written, tasks and debugStrings. running needs no lock because only runTasks
    // touches it, and the forwarding flag is atomic.
    std::mutex mutex;
    std::vector<Reply> replies;
    std::vector<Written> written;
    // Work for the main thread, in the order it was asked for.
    std::vector<Task> tasks;
    // The batch being executed. It trades places with tasks, so both vectors keep their storage
    // from one batch to the next.
    std::vector<Task> running;
    std::vector<std::string> debugStrings;
    std::atomic<bool> forwardDebugStrings{false};
    // Written to wake the console thread when there is something to send.
    int wakeRead = -1;
    // Both ends are made once by listenOnTCP and survive stop, so a later listenOnTCP uses them
    // again.
    int wakeWrite = -1;

    // The pipe is closed here and not in Console::stop, because a task that outlives the console
    // may still call wake through its shared pointer.
    ~Shared()
    {
        localsocket::closeSocket(wakeRead);
        localsocket::closeSocket(wakeWrite);
    }

    void wake() { localsocket::wake(wakeWrite); }

    // Called from the main thread by runTasks. The lock ends before the wake-up, so the console
    // thread does not wake only to wait for the mutex.
    void addReply(int socket, uint64_t clientId, std::string text)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            replies.push_back(Reply{socket, clientId, std::move(text)});
        }
        wake();
    }

    void addWritten(uint64_t clientId, bool ok)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            written.push_back(Written{clientId, ok});
        }
        wake();
    }

    // Main thread: runs every queued task and queues the replies.
    void runTasks()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (tasks.empty())
                return;
            // The tasks run without the lock: addReply takes the same mutex, which is not
            // recursive, so holding it here would deadlock. A task posted meanwhile lands in tasks
            // and waits for the next call.
            running.swap(tasks);
        }
        for (Task& task : running)
        {
            std::string reply = task.work();
            // An empty reply means that the command has nothing to say, and nothing is queued for
            // it.
            if (!reply.empty())
                addReply(task.socket, task.clientId, std::move(reply));
        }
        running.clear();
    }

    void addDebugString(const std::string& text)
    {
        // Checked before the lock, so a log line costs next to nothing while forwarding is off.
        if (!forwardDebugStrings)
            return;
        bool wasEmpty = false;
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Only the string that ends an empty queue wakes the console thread. Later ones are
            // picked up by the same swap in deliverDebugStrings, so a burst of lines causes one
            // wake-up.
            wasEmpty = debugStrings.empty();
            // When the queue is full the oldest line gives way, so a log that outruns the console
            // thread loses its earliest lines instead of growing without bound.
            if (debugStrings.size() >= kMaxPendingDebugStrings)
                debugStrings.erase(debugStrings.begin());
            debugStrings.push_back(text);
        }
        if (wasEmpty)
            wake();
    }
};

// One connection as the console thread sees it. Bytes arrive in input, are taken from there as
// lines or upload data, and answers leave through output. The four flags decide what may still
// happen to the client: whether it is read from, parsed, answered or removed.
struct Console::Client
{
    int socket = -1;
    uint64_t id = 0;
    LineBuffer input;
    std::unique_ptr<Upload> upload;
    Clock::time_point uploadDeadline;
    // Answers the socket has not taken yet, from `sent` on.
    std::string output;
    size_t sent = 0;
    // The last byte received or answer taken.
    Clock::time_point lastActive;
    // The last time some of the waiting answers were taken.
    Clock::time_point lastWritten;
    // The client sends nothing more.
    bool ended = false;
    // Its upload's file is being written: the lines after the upload wait for the outcome.
    bool writing = false;
    // Closed once its answers are out; nothing more it sends is read.
    bool closing = false;
    // Closed at once, its answers dropped.
    bool broken = false;

    // sent never passes output.size(): flush adds what the socket took, and sets it back to 0
    // whenever it empties or shortens output.
    size_t unsent() const { return output.size() - sent; }
};

// One file write in progress. A client has at most one, because its input rests while writing is
// set, so clientId is enough to find the writer again. The name is kept here for the log, since
// the upload itself moves into the thread's closure.
struct Console::Writer
{
    uint64_t clientId = 0;
    std::string name;
    std::thread thread;
};

// ---- life cycle and listening ----

Console::Console() : _shared(std::make_shared<Shared>())
{
    // Read once at construction, so that writeUpload can use the stored path on a writer thread
    // without asking FileUtils for it.
    _writablePath = FileUtils::getInstance()->getWritablePath();

    using namespace std::placeholders;
    addCommand("config", "Print the Configuration object", std::bind(&Console::commandConfig, this, _1, _2));
    addCommand("debugmsg", "Whether or not to forward the debug messages on the console. Args: [on | off]",
               std::bind(&Console::commandDebugMsg, this, _1, _2));
    addCommand("director", "director commands, type -h or [director help] to list supported directives",
               std::bind(&Console::commandDirector, this, _1, _2));
    addCommand("exit", "Close connection to the console", std::bind(&Console::commandExit, this, _1, _2));
    addCommand("fileutils", "Flush or print the FileUtils info. Args: [flush | ] ",
               std::bind(&Console::commandFileUtils, this, _1, _2));
    addCommand("fps", "Turn on / off the FPS. Args: [on | off] ",
               std::bind(&Console::commandFps, this, _1, _2));
    addCommand("help", "Print this message", std::bind(&Console::commandHelp, this, _1, _2));
    addCommand("projection", "Change or print the current projection. Args: [2d | 3d]",
               std::bind(&Console::commandProjection, this, _1, _2));
    addCommand("resolution",
               "Change or print the window resolution. Args: [width height resolution_policy | ]",
               std::bind(&Console::commandResolution, this, _1, _2));
    addCommand("scenegraph", "Print the scene graph", std::bind(&Console::commandSceneGraph, this, _1, _2));
    addCommand("texture", "Flush or print the TextureCache info. Args: [flush | ] ",
               std::bind(&Console::commandTextures, this, _1, _2));
    addCommand("touch",
               "simulate touch event via console, type -h or [touch help] to list supported directives",
               std::bind(&Console::commandTouch, this, _1, _2));
    // The entry makes "help" list the command and lets dispatchLine recognise the word. Upload
    // data does not pass through this callback: processInput calls commandUpload itself as soon as
    // it sees "upload " at the start of a line.
    addCommand("upload", "upload file. Args: [filename base64_encoded_data]",
               [this](int socket, const std::string&) { commandUpload(socket); });
    addCommand("version", "print version string ", std::bind(&Console::commandVersion, this, _1, _2));
}

Console::~Console()
{
    // The threads must be joined before the members go: destroying a std::thread that is still
    // joinable ends the program.
    stop();
}

// A second command with the same name replaces the first. The callback runs on the console thread,
// and that thread reads _commands without a lock, so commands have to be added while the console
// is not listening.
void Console::addCommand(const char* name, const char* help,
                         std::function<void(int, const std::string&)> callback)
{
    Command command;
    command.name = name;
    command.help = help;
    command.callback = std::move(callback);
    _commands[command.name] = std::move(command);
}

bool Console::isForwardingDebugStrings() const
{
    return _shared->forwardDebugStrings;
}

void Console::log(const char* text)
{
    if (text != nullptr)
        _shared->addDebugString(text);
}

// ---- front end

bool Console::listenOnTCP(int port)
{
    // Refusing a second start matters because assigning to _thread while it still holds a running
    // thread would end the program.
    if (_running)
    {
        engine::log("Console: already listening on port %d", _port);
        return false;
    }
    if (port < 0 || port > 65535)
    {
        engine::log("Console: port %d out of range", port);
        return false;
    }
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    if (scheduler == nullptr)
    {
        engine::log("Console: no scheduler to run commands on");
        return false;
    }

    int boundPort = 0;
    const int listenSocket = localsocket::listenOnLoopback(port, &boundPort);
    if (listenSocket < 0)
        return false;
    // The wake pipe is made on the first start only. If that fails, the new listening socket is
    // still held by nothing but this local variable and has to be closed here.
    if (_shared->wakeRead < 0 && !localsocket::makeWakePipe(&_shared->wakeRead, &_shared->wakeWrite))
    {
        localsocket::closeSocket(listenSocket);
        return false;
    }

    // From here on nothing returns false. The members are filled before the thread starts at the
    // end, so loop finds them complete without a lock.
    _listenSocket = listenSocket;
    _port = boundPort;
    _scheduler = scheduler;
    // Held until stop releases it, so that post can use the pointer for as long as the console
    // listens.
    _scheduler->retain();
    // The log forwarder and the draw listener are kept outside the console. A weak pointer lets
    // them find the shared state gone and do nothing, instead of keeping it alive.
    std::weak_ptr<Shared> weak = _shared;
    setLogForwarder(
        [weak](const std::string& line)
        {
            if (auto shared = weak.lock())
                shared->addDebugString(line);
        });
    _installedLogForwarder = true;
    if (EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher())
    {
        _afterDrawListener = dispatcher->addCustomEventListener(Director::EVENT_AFTER_DRAW,
                                                                [weak](EventCustom*)
                                                                {
                                                                    if (auto shared = weak.lock())
                                                                        shared->runTasks();
                                                                });
        // The extra reference keeps the listener valid until stop has removed it, whatever the
        // dispatcher does with its own.
        if (_afterDrawListener != nullptr)
            _afterDrawListener->retain();
    }

    _endThread = false;
    _running = true;
    _thread = std::thread(&Console::loop, this);
    engine::log("Console: listening on 127.0.0.1:%d", _port);
    return true;
}

// The order matters: once the console thread is joined, the clients and writers can be handled
// here without a lock. The queues are emptied after the writers are joined, because each writer
// leaves a result there. Each part checks or resets its own state, so a second call, such as the
// destructor's, finds nothing left to do.
void Console::stop()
{
    if (_running)
    {
        _endThread = true;
        // Without this the loop could sleep through the rest of its wait before it sees the flag.
        _shared->wake();
        if (_thread.joinable())
            _thread.join();
        _running = false;
    }
    if (_installedLogForwarder)
    {
        setLogForwarder(nullptr);
        _installedLogForwarder = false;
    }
    if (_afterDrawListener != nullptr)
    {
        if (EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher())
            dispatcher->removeEventListener(_afterDrawListener);
        _afterDrawListener->release();
        _afterDrawListener = nullptr;
    }
    // The writer threads call writeUpload on this console, so they must be over before it can go
    // away. This may wait for the disk.
    for (auto& writer : _writers)
    {
        if (writer->thread.joinable())
            writer->thread.join();
    }
    _writers.clear();
    for (auto& client : _clients)
        localsocket::closeSocket(client->socket);
    _clients.clear();
    localsocket::closeSocket(_listenSocket);
    _listenSocket = -1;
    {
        std::lock_guard<std::mutex> lock(_shared->mutex);
        _shared->replies.clear();
        _shared->written.clear();
        _shared->debugStrings.clear();
        // Commands that have not run yet are dropped. A scheduler callback that is still queued
        // then finds tasks empty and returns.
        _shared->tasks.clear();
    }
    _port = 0;
    if (_scheduler != nullptr)
    {
        _scheduler->release();
        _scheduler = nullptr;
    }
}

// ---- the client loop ----

void Console::loop()
{
    // One turn waits, accepts, reads, collects what other threads left, sends, and only then
    // removes clients. The client list belongs to this thread while it runs, so none of these
    // steps locks it.
    std::vector<localsocket::PollEntry> entries;
    std::vector<size_t> polled; // the client of each entry after the first two
    while (!_endThread)
    {
        entries.clear();
        polled.clear();
        localsocket::PollEntry entry;
        entry.socket = _shared->wakeRead;
        entry.read = true;
        entries.push_back(entry);
        entry.socket = _listenSocket;
        entries.push_back(entry);
        for (size_t index = 0; index < _clients.size(); ++index)
        {
            const Client& client = *_clients[index];
            entry.socket = client.socket;
            // An ended connection stays readable forever and would keep the loop spinning. While a
            // file is being written, later bytes are left in the socket, so the sender is held
            // back instead of filling pending.
            entry.read = !client.ended && !client.closing && !client.writing;
            // A socket with room in its send buffer is ready for writing nearly all the time, so
            // it is asked about only when there is something to send.
            entry.write = client.unsent() > 0;
            // A client that waits for its upload's file and has nothing to receive is not asked about: a
            // hang-up would only wake the loop again and again.
            if (entry.read || entry.write)
            {
                entries.push_back(entry);
                polled.push_back(index);
            }
        }
        // A failed wait ends the thread as well; _running then stays set until stop is called.
        const bool waited = localsocket::waitReady(entries, waitMilliseconds(Clock::now()));
        if (_endThread || !waited)
            break;
        Clock::time_point now = Clock::now();
        // The pipe is emptied before the queues are read further down. A result added after the
        // drain writes a fresh byte, so it is either taken in this turn or wakes the next one.
        if (entries[0].readable)
            localsocket::drain(_shared->wakeRead);
        if (entries[1].readable)
            acceptClients(now);
        // Clients are only added during the pass, never removed, so the indices hold.
        for (size_t i = 0; i < polled.size(); ++i)
        {
            // The first two entries are the pipe and the listening socket, hence the offset:
            // polled[0] belongs to entries[2]. read is tested too, so that a client polled only
            // for writing is not read from.
            if (entries[i + 2].read && entries[i + 2].readable)
                readFromClient(*_clients[polled[i]], now);
        }
        // These three calls queue text and do not wait for a client, so what they add can go out
        // through the flush below in the same turn.
        takeFinishedWrites();
        deliverReplies();
        deliverDebugStrings();
        // Taken again because commands may have used up time, and sendText stamps lastWritten with
        // a later moment than the one read before them.
        now = Clock::now();
        for (auto& client : _clients)
        {
            flush(*client, now);
            checkDeadlines(*client, now);
        }
        // Going backwards, an erase moves only clients that were already looked at.
        for (size_t index = _clients.size(); index-- > 0;)
        {
            const Client& client = *_clients[index];
            // A broken client goes even while its file is being written. takeFinishedWrites then
            // finds no client for that id and only tidies up the writer.
            if (client.broken || (client.closing && !client.writing && client.unsent() == 0))
            {
                localsocket::closeSocket(client.socket);
                _clients.erase(_clients.begin() + static_cast<std::ptrdiff_t>(index));
            }
        }
    }
}

// Takes the earliest of the general wait and the clients' upload, write and idle deadlines. With
// 49.6 ms to go, the cast gives 49 and the result is 50. A deadline that has already passed gives
// 0, so the loop polls without sleeping.
int Console::waitMilliseconds(Clock::time_point now) const
{
    Clock::time_point next = now + std::chrono::milliseconds(kPollMilliseconds);
    const Clock::duration idle = limit(_idleTimeout);
    const Clock::duration write = limit(_writeTimeout);
    for (const auto& client : _clients)
    {
        if (client->upload)
            next = std::min(next, client->uploadDeadline);
        if (client->unsent() > 0)
            next = std::min(next, client->lastWritten + write);
        // A client whose file is being written is silent through no fault of its own, so no idle
        // limit counts for it, here or in checkDeadlines.
        if (!client->writing)
            next = std::min(next, client->lastActive + idle);
    }
    if (next <= now)
        return 0;
    // Rounded up, so that the deadline has passed when the wait ends.
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count()) + 1;
}

// Takes connections until none is waiting. Above the limit a connection is accepted and closed at
// once, because one left in the queue would keep the listening socket readable and the loop awake.
void Console::acceptClients(Clock::time_point now)
{
    for (;;)
    {
        const int socket = localsocket::acceptClient(_listenSocket);
        if (socket < 0)
            return;
        if (_clients.size() >= _maxClients)
        {
            engine::log("Console: too many clients, connection refused");
            localsocket::closeSocket(socket);
            continue;
        }
        auto client = std::make_unique<Client>();
        client->socket = socket;
        // Ids count up and are not handed out again, unlike socket numbers, which the system
        // reuses after a close. Replies and write results depend on that to find the right client.
        client->id = _nextClientId++;
        // Both stamps start at the moment of arrival; left at the clock's origin they could make a
        // new client look overdue at once.
        client->lastActive = now;
        client->lastWritten = now;
        _clients.push_back(std::move(client));
    }
}

// Does one receive per turn, which is what keeps one fast sender from holding up the others. Bytes
// are only collected here; serve decides what they mean.
void Console::readFromClient(Client& client, Clock::time_point now)
{
    char buffer[kUploadReadBlock];
    const long n =
        localsocket::receive(client.socket, buffer, client.upload ? kUploadReadBlock : kLineReadBlock);
    if (n == localsocket::kInterrupted || n == localsocket::kWouldBlock)
        return;
    if (n < 0)
    {
        if (client.upload)
            engine::log("Console: upload of '%s' failed", client.upload->name.c_str());
        client.broken = true;
        return;
    }
    if (n == 0)
    {
        // The end of input does not drop the client yet: complete lines already received still
        // run, and their answers still go out.
        client.ended = true;
    }
    else
    {
        client.lastActive = now;
        client.input.pending.append(buffer, static_cast<size_t>(n));
    }
    serve(client);
}

// Runs after a read and again when an upload's file is finished. It works through the buffered
// input, and closes an ended client once neither an upload nor a write holds it back.
void Console::serve(Client& client)
{
    processInput(client);
    if (!client.ended || client.writing || client.closing || client.broken)
        return;
    if (client.upload)
    {
        // The end of the connection stands in for the newline that would have closed the upload.
        // If that starts a write, the client stays, and takeFinishedWrites calls serve again to
        // close it. If the name was refused, the message is queued before the close.
        endUpload(*client.upload);
        settleUpload(client);
        if (client.writing)
            return;
    }
    // A last line without its newline is no command.
    closeAfterAnswers(client);
}

void Console::processInput(Client& client)
{
    // The trailing space is part of the match, so a bare "upload" goes to takeLine like other
    // lines. If only "uplo" has arrived, nothing matches yet, takeLine keeps the bytes, and the
    // test is repeated after the next read.
    static const std::string kUpload = "upload ";
    std::string line;
    // post stamps each task with this id. Handlers get only the socket number, which would not be
    // enough to find the asker later.
    _currentClientId = client.id;
    // The flags are tested again after each line, because the line itself may set them: "exit"
    // sets closing, a finished upload sets writing, and unread answers can set broken.
    while (!client.broken && !client.closing && !client.writing)
    {
        LineBuffer& input = client.input;
        if (client.upload)
        {
            if (input.pending.empty())
                break;
            const size_t used =
                readUpload(*client.upload, input.pending.data(), input.pending.size(), _maxUploadSize);
            input.pending.erase(0, used);
            // False means that the upload wants more bytes. readUpload has then used up all of
            // pending, so there is nothing left to look at before the next read.
            if (!settleUpload(client))
                break;
            continue;
        }
        // An upload carries its data on its own line: it takes over the stream right after its command word.
        if (!input.discarding && input.pending.compare(0, kUpload.size(), kUpload) == 0)
        {
            input.pending.erase(0, kUpload.size());
            commandUpload(client.socket);
            continue;
        }
        const LineResult result = takeLine(input, line);
        if (result == LineResult::NEED_MORE)
            break;
        if (result == LineResult::TOO_LONG)
        {
            sendText(client.socket, kLineTooLong, std::strlen(kLineTooLong));
            continue;
        }
        dispatchLine(client.socket, line);
    }
    // Tasks posted outside a client's command carry no client's id.
    _currentClientId = 0;
}

// Returns false while the upload still needs bytes, and true once it has ended in a refusal or a
// write. In the latter cases client.upload is empty, so processInput goes back to reading lines if
// the client is still open.
bool Console::settleUpload(Client& client)
{
    Upload& upload = *client.upload;
    switch (upload.step)
    {
    case Upload::Step::NAME:
    case Upload::Step::DATA:
        return false;
    case Upload::Step::BAD_NAME:
        engine::log("Console: upload refused an unsafe file name");
        client.upload.reset();
        // The + 1 sends the terminating zero byte too, as does the reply for a file that cannot be
        // created. The too-large and transfer-failed texts go without it.
        sendText(client.socket, kUploadInvalidName, std::strlen(kUploadInvalidName) + 1);
        return true;
    case Upload::Step::TOO_LARGE:
        // Logged before the reset, since the name lives in the upload.
        engine::log("Console: upload of '%s' refused, larger than %zu bytes", upload.name.c_str(),
                    _maxUploadSize.load());
        client.upload.reset();
        sendText(client.socket, kUploadTooLarge, std::strlen(kUploadTooLarge));
        // The rest of the data would read as commands: the connection ends here.
        closeAfterAnswers(client);
        return true;
    case Upload::Step::DONE:
        startWrite(client);
        return true;
    }
    return true;
}

// Hands a complete upload to a thread of its own. client.upload is empty afterwards and writing is
// set, which stops processInput until takeFinishedWrites clears it.
void Console::startWrite(Client& client)
{
    auto writer = std::make_unique<Writer>();
    writer->clientId = client.id;
    writer->name = client.upload->name;
    // Shared ownership, because the closure is copied into the thread and must remain usable here
    // in case the thread cannot start.
    std::shared_ptr<Upload> upload(std::move(client.upload));
    client.writing = true;
    // A large file takes a while to reach the disk; the other clients are served meanwhile.
    std::shared_ptr<Shared> shared = _shared;
    const uint64_t id = client.id;
    // The closure uses this for writeUpload, which is why stop joins the writers. The result goes
    // through shared, whose addWritten wakes the loop.
    auto write = [this, shared, upload, id]() { shared->addWritten(id, writeUpload(*upload)); };
    try
    {
        writer->thread = std::thread(write);
    }
    catch (const std::system_error&)
    {
        // When the system grants no thread, the file is written here and the other clients wait
        // for it. The result takes the same way through the queue, so the code that collects it
        // needs no special case beyond the joinable test.
        write();
    }
    _writers.push_back(std::move(writer));
}

// Joins each writer that has reported, then lets its client go on. A successful write sends the
// client nothing; only a failure is answered.
void Console::takeFinishedWrites()
{
    std::vector<Shared::Written> written;
    {
        std::lock_guard<std::mutex> lock(_shared->mutex);
        if (_shared->written.empty())
            return;
        written.swap(_shared->written);
    }
    for (const Shared::Written& result : written)
    {
        std::string name;
        for (auto it = _writers.begin(); it != _writers.end(); ++it)
        {
            if ((*it)->clientId != result.clientId)
                continue;
            // The thread has reported already and has next to nothing left to do, so the join is
            // short. It has to come before the erase, since destroying a joinable thread ends the
            // program.
            if ((*it)->thread.joinable())
                (*it)->thread.join();
            name = (*it)->name;
            _writers.erase(it);
            break;
        }
        // Null when the client was dropped during the write. The file stays as written.
        Client* client = findClientById(result.clientId);
        if (client == nullptr)
            continue;
        client->writing = false;
        if (!result.ok)
        {
            engine::log("Console: upload cannot create '%s'", name.c_str());
            sendText(client->socket, kUploadCannotCreate, std::strlen(kUploadCannotCreate) + 1);
        }
        // Lines that arrived behind the upload run now, and a client that hung up meanwhile is
        // closed here.
        serve(*client);
    }
}

// Runs a command on the console thread; a handler that needs engine objects passes that part on
// with post. A blank line is ignored without an answer.
void Console::dispatchLine(int socket, const std::string& line)
{
    std::string command;
    std::string arguments;
    splitCommandLine(line, command, arguments);
    if (command.empty())
        return;
    auto it = _commands.find(command);
    if (it == _commands.end())
    {
        sendText(socket, kUnknownCommand, std::strlen(kUnknownCommand));
        return;
    }
    // "upload " at the start of the buffer is taken by processInput, so what gets here is another
    // form, such as the bare word or the word after leading blanks.
    if (command == "upload")
    {
        // The line ended before any name: nothing to write to.
        sendText(socket, kUploadInvalidName, std::strlen(kUploadInvalidName) + 1);
        return;
    }
    it->second.callback(socket, arguments);
}

void Console::deliverReplies()
{
    std::vector<Shared::Reply> replies;
    {
        std::lock_guard<std::mutex> lock(_shared->mutex);
        if (_shared->replies.empty())
            return;
        // Swapped out so that the main thread can queue further replies while these are handed
        // over.
        replies.swap(_shared->replies);
    }
    for (const auto& reply : replies)
    {
        // The socket number may belong to a newer client by now; only the one that asked gets the reply.
        if (Client* client = findClientById(reply.clientId))
            sendText(client->socket, reply.text.data(), reply.text.size());
    }
}

void Console::deliverDebugStrings()
{
    std::vector<std::string> lines;
    {
        std::lock_guard<std::mutex> lock(_shared->mutex);
        if (_shared->debugStrings.empty())
            return;
        // The lock must be gone before sendText: that may log a dropped client, and the log
        // forwarder set in listenOnTCP takes this same mutex.
        lines.swap(_shared->debugStrings);
    }
    for (const auto& line : lines)
    {
        // Each connected client gets the lines, whichever of them switched forwarding on.
        for (auto& client : _clients)
            sendText(client->socket, line.data(), line.size());
    }
}

// Offers the socket the waiting answers once. What it does not take stays queued for a later turn,
// and a failed send marks the client broken, so that the loop removes it.
void Console::flush(Client& client, Clock::time_point now)
{
    if (client.broken || client.unsent() == 0)
        return;
    const long n = localsocket::sendSome(client.socket, client.output.data() + client.sent, client.unsent());
    if (n < 0)
    {
        client.broken = true;
        return;
    }
    // Nothing was taken, so the stamps stay as they are and the write limit keeps running.
    if (n == 0)
        return;
    client.sent += static_cast<size_t>(n);
    client.lastWritten = now;
    // Taking answers counts as activity: a client that only reads a long answer is not idle.
    client.lastActive = now;
    if (client.sent == client.output.size())
    {
        client.output.clear();
        client.sent = 0;
    }
    else if (client.sent >= kUploadReadBlock && client.sent >= client.output.size() / 2)
    {
        // Cutting the front moves everything behind it, so it waits until at least 64 KiB and half
        // of the buffer are out. With 200000 bytes queued, 70000 sent changes nothing, while
        // 100000 sent cuts the buffer to the other 100000. The work thus stays in proportion to
        // what was sent.
        client.output.erase(0, client.sent);
        client.sent = 0;
    }
}

// Applies at most one limit per turn. An upload out of time comes first and ends with a message,
// while a client that does not read, or that stays idle, is dropped without one.
void Console::checkDeadlines(Client& client, Clock::time_point now)
{
    if (client.broken)
        return;
    if (client.upload && now >= client.uploadDeadline)
    {
        engine::log("Console: upload of '%s' failed, out of time", client.upload->name.c_str());
        client.upload.reset();
        // The text has to be queued before closeAfterAnswers, because sendText refuses a client
        // that is already closing.
        sendText(client.socket, kUploadFailed, std::strlen(kUploadFailed));
        closeAfterAnswers(client);
    }
    else if (client.unsent() > 0 && now - client.lastWritten >= limit(_writeTimeout))
    {
        engine::log("Console: dropped a client that took none of its answers for %.1f s",
                    _writeTimeout.load());
        client.broken = true;
    }
    else if (!client.writing && !client.closing && now - client.lastActive >= limit(_idleTimeout))
    {
        engine::log("Console: closed a connection idle for %.1f s", _idleTimeout.load());
        client.broken = true;
    }
}

// Lets the queued output go out but drops all input, including an upload in progress. The loop
// removes the client once unsent() is 0.
void Console::closeAfterAnswers(Client& client)
{
    client.closing = true;
    client.upload.reset();
    client.input.pending.clear();
}

// Socket numbers are distinct among the clients held here, so this is reliable within a running
// command. For anything that comes back later, findClientById is the one to use.
Console::Client* Console::findClient(int socket)
{
    for (auto& client : _clients)
    {
        if (client->socket == socket)
            return client.get();
    }
    return nullptr;
}

Console::Client* Console::findClientById(uint64_t id)
{
    for (auto& client : _clients)
    {
        if (client->id == id)
            return client.get();
    }
    return nullptr;
}

// Queues work for the main thread under the id of the client being served. The text it returns
// goes back to that client through runTasks and deliverReplies. Handlers return before the work
// has run.
void Console::post(int socket, std::function<std::string()> work)
{
    // The scheduler is set from listenOnTCP until stop; outside that time nothing would run the
    // task.
    if (_scheduler == nullptr)
    {
        engine::log("Console: not running, command dropped");
        return;
    }
    {
        std::lock_guard<std::mutex> lock(_shared->mutex);
        _shared->tasks.push_back(Shared::Task{socket, _currentClientId, std::move(work)});
    }
    // The scheduler's queue runs the tasks at the end of the next tick; while the director is paused the
    // scheduler does not tick, and the after-draw notice runs them instead (so "director resume" can work).
    std::shared_ptr<Shared> shared = _shared;
    // The closure holds the shared state and not the console, so it may run after the console is
    // gone. If the after-draw listener was faster, runTasks finds no tasks and returns.
    _scheduler->performFunctionInMainThread([shared]() { shared->runTasks(); });
}

// ---- sending and reading ----

void Console::sendText(int socket, const char* data, size_t size)
{
    // Text is only queued here; the loop's flush does the usual sending. The client may be gone
    // already, in which case the text is dropped.
    Client* client = findClient(socket);
    // A closing client gets nothing after what was queued before it began to close.
    if (client == nullptr || client->broken || client->closing || size == 0)
        return;
    // Answers queue up behind what the client has not read; one that reads none of them cannot make the
    // console hold more than the cap for it.
    if (client->unsent() > _maxPendingOutput)
    {
        // The cap is tested before the new text is added, so the queue can pass it by one answer.
        // With a cap of 1000 and 900 bytes waiting, an answer of 500 is still taken and makes
        // 1400; the next one finds the cap passed, tries a send, and drops the client if that did
        // not help enough.
        flush(*client, Clock::now());
        if (client->unsent() > _maxPendingOutput)
        {
            engine::log("Console: dropped a client that left %zu bytes of answers unread", client->unsent());
            client->broken = true;
            return;
        }
    }
    // The write limit counts from the moment answers begin to wait. Without this, a client last
    // written to long ago could be dropped right after its next command.
    if (client->unsent() == 0)
        client->lastWritten = Clock::now();
    client->output.append(data, size);
}

void Console::sendFormatted(int socket, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string text = formatReply(format, args);
    va_end(args);
    sendText(socket, text.data(), text.size());
}

// ---- parsers

// ---- command lines and their arguments ----

Console::LineResult Console::takeLine(LineBuffer& buffer, std::string& line)
{
    // A second pass happens only after the rest of an overlong line has been skipped, so the line
    // behind it is returned by the same call.
    for (;;)
    {
        const size_t newline = buffer.pending.find('\n');
        if (newline == std::string::npos)
        {
            if (buffer.pending.size() <= kMaxLineLength)
                return LineResult::NEED_MORE;
            buffer.pending.clear();
            if (buffer.discarding)
                return LineResult::NEED_MORE;
            // The start of the long line is thrown away, and this flag makes later calls skip the
            // rest up to its newline. TOO_LONG is returned when the flag is first set, so one long
            // line brings one message however many reads it takes.
            buffer.discarding = true;
            return LineResult::TOO_LONG;
        }
        if (buffer.discarding)
        {
            buffer.pending.erase(0, newline + 1);
            buffer.discarding = false;
            continue;
        }
        if (newline > kMaxLineLength)
        {
            // Here the whole long line is present and goes together with its newline, so there is
            // no rest to skip.
            buffer.pending.erase(0, newline + 1);
            return LineResult::TOO_LONG;
        }
        line.assign(buffer.pending, 0, newline);
        buffer.pending.erase(0, newline + 1);
        // Accepts clients that end lines with "\r\n": "help\r\n" gives "help". The '\r' still
        // counts towards the length limit.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        return LineResult::LINE;
    }
}

// Blanks around both parts go, blanks inside the arguments stay: "  touch  tap 1 2 " gives "touch"
// and "tap 1 2". A line of blanks gives an empty command, which dispatchLine ignores.
void Console::splitCommandLine(const std::string& line, std::string& command, std::string& arguments)
{
    const std::string text = trim(line);
    const size_t space = text.find_first_of(" \t");
    if (space == std::string::npos)
    {
        command = text;
        arguments.clear();
        return;
    }
    command = text.substr(0, space);
    arguments = trim(text.substr(space + 1));
}

// Splits at each single space, so two in a row give an empty piece: "tap  1 2" becomes "tap", "",
// "1", "2". planTouch counts the pieces and therefore answers such a line as invalid.
std::vector<std::string> Console::splitBySpace(const std::string& text)
{
    std::vector<std::string> pieces;
    if (text.empty())
        return pieces;
    size_t start = 0;
    for (;;)
    {
        const size_t space = text.find(' ', start);
        if (space == std::string::npos)
        {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, space - start));
        start = space + 1;
    }
}

bool Console::isFloat(const std::string& text)
{
    // strtof skips leading blanks, and c_str() ends for it at the first zero byte, so both would
    // pass unnoticed below.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0])) ||
        text.find('\0') != std::string::npos)
    {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    std::strtof(text.c_str(), &end);
    // The whole text must be used up: "12px" stops at 'p' and is refused. "inf" and "nan" do pass,
    // which is why readPoints tests for finite values as well.
    return end != text.c_str() && *end == '\0';
}

// Reads up to three numbers separated by blanks; anything after the third is not looked at. "960
// 640" leaves policy at 0, while "960x640" breaks at the 'x' and leaves the width at 0, so it is
// refused. The outputs are set even when the result is false.
bool Console::parseResolution(const std::string& arguments, int& width, int& height, int& policy)
{
    int values[3] = {0, 0, 0};
    const char* cursor = arguments.c_str();
    for (int& value : values)
    {
        char* end = nullptr;
        errno = 0;
        const long number = std::strtol(cursor, &end, 10);
        // The first number that is missing or broken ends the reading; the rest count as 0.
        if (end == cursor || (*end != '\0' && !std::isspace(static_cast<unsigned char>(*end))))
            break;
        // Both tests are needed: ERANGE covers numbers beyond long, and the comparisons cover
        // platforms where long is wider than int.
        if (errno == ERANGE || number > std::numeric_limits<int>::max() ||
            number < std::numeric_limits<int>::min())
        {
            break;
        }
        value = static_cast<int>(number);
        cursor = end;
    }
    width = values[0];
    height = values[1];
    policy = values[2];
    // The range test relies on the accepted policies lying between these two enumerators without a
    // gap.
    return width > 0 && height > 0 && policy >= static_cast<int>(ResolutionPolicy::EXACT_FIT) &&
           policy <= static_cast<int>(ResolutionPolicy::FIXED_WIDTH);
}

// Turns the arguments into steps without touching the engine, so bad input is answered at once on
// the console thread. steps holds something only when the result is OK; an unknown directive gives
// IGNORED, which commandTouch leaves unanswered.
Console::TouchParse Console::planTouch(const std::string& arguments, std::vector<TouchStep>& steps)
{
    steps.clear();
    if (arguments == "help" || arguments == "-h")
        return TouchParse::HELP;
    const std::vector<std::string> pieces = splitBySpace(arguments);
    if (pieces.empty())
        return TouchParse::IGNORED;

    auto readPoints = [&pieces](size_t count, float* out)
    {
        // The directive itself is a piece too, so a tap needs exactly 3 pieces and a swipe exactly
        // 5.
        if (pieces.size() != count + 1)
            return false;
        for (size_t i = 0; i < count; ++i)
        {
            if (!isFloat(pieces[i + 1]))
                return false;
            out[i] = static_cast<float>(utils::atof(pieces[i + 1].c_str()));
            // Nothing on screen is that far out, and the swipe below steps unit by unit.
            if (!std::isfinite(out[i]) || std::fabs(out[i]) > kMaxSwipeLength)
                return false;
        }
        return true;
    };

    if (pieces[0] == "tap")
    {
        float p[2];
        if (!readPoints(2, p))
            return TouchParse::INVALID;
        steps.push_back(TouchStep{TouchStep::Phase::TAP, p[0], p[1]});
        return TouchParse::OK;
    }
    if (pieces[0] != "swipe")
        return TouchParse::IGNORED;

    float p[4];
    if (!readPoints(4, p))
        return TouchParse::INVALID;
    const float x1 = p[0], y1 = p[1], x2 = p[2], y2 = p[3];
    const float dx = std::fabs(x1 - x2);
    const float dy = std::fabs(y1 - y2);
    // Needed beside the test on each coordinate: two points that are both within the limit can lie
    // up to twice as far apart, one on each side of zero.
    if (dx > kMaxSwipeLength || dy > kMaxSwipeLength)
        return TouchParse::INVALID;

    steps.push_back(TouchStep{TouchStep::Phase::BEGIN, x1, y1});
    float x = x1;
    float y = y1;
    // The longer axis moves one unit per step and the other follows in proportion. "swipe 0 0 4 2"
    // has dx 4, dy 2 and stepY 0.5, so n = 4, 3, 2 gives moves to (1, 0.5), (2, 1) and (3, 1.5).
    // The last unit is left to END, which uses the exact target and so carries no rounding error.
    if (dx > dy)
    {
        const float stepY = dy / dx;
        for (float n = dx; n > 1; n -= 1.0f)
        {
            x += x1 < x2 ? 1.0f : -1.0f;
            y += y1 < y2 ? stepY : (y1 > y2 ? -stepY : 0.0f);
            steps.push_back(TouchStep{TouchStep::Phase::MOVE, x, y});
        }
    }
    else
    {
        // dy is the larger or equal distance here, so dy 0 means that both points are the same.
        // The test avoids 0 / 0, and the swipe is then just BEGIN and END.
        const float stepX = dy > 0 ? dx / dy : 0.0f;
        for (float m = dy; m > 1; m -= 1.0f)
        {
            y += y1 < y2 ? 1.0f : -1.0f;
            x += x1 < x2 ? stepX : (x1 > x2 ? -stepX : 0.0f);
            steps.push_back(TouchStep{TouchStep::Phase::MOVE, x, y});
        }
    }
    steps.push_back(TouchStep{TouchStep::Phase::END, x2, y2});
    return TouchParse::OK;
}

// Bytes from 0x80 up are allowed, so UTF-8 names pass. A space is not refused here, but in an
// upload it ends the name before this test is made.
bool Console::isForbiddenNameByte(unsigned char byte)
{
    switch (byte)
    {
    case ':':
    case '/':
    case '\\':
    case '?':
    case '%':
    case '*':
    case '<':
    case '>':
    case '"':
    case '|':
    case '\r':
    case '\n':
    case '\t':
        return true;
    default:
        // Other control bytes (a zero byte would cut the name short) are refused as well.
        return byte < 0x20 || byte == 0x7f;
    }
}

// Checks a complete name: it must name something, be a safe relative name by the rule of
// FileUtils, and hold no forbidden byte. With '/' and '\\' among those bytes, the file lands
// directly in the writable folder.
bool Console::isValidUploadName(const std::string& name)
{
    if (name.empty() || name == "." || !FileUtils::isSafeRelativeName(name))
        return false;
    for (char c : name)
    {
        if (isForbiddenNameByte(static_cast<unsigned char>(c)))
            return false;
    }
    return true;
}

namespace
{

// Leaves the NAME step for good: the name is either accepted and data follows, or the upload is
// refused.
void endUploadName(Console::Upload& upload)
{
    upload.step = Console::isValidUploadName(upload.name) ? Console::Upload::Step::DATA
                                                          : Console::Upload::Step::BAD_NAME;
}

} // namespace

// Takes an upload apart as its bytes arrive, however they are split between reads; all progress is
// kept in upload. Returns how many bytes it used. The rest belongs to the caller, as after a
// refused name or behind the closing newline.
size_t Console::readUpload(Upload& upload, const char* data, size_t size, size_t maxSize)
{
    size_t at = 0;
    while (upload.step == Upload::Step::NAME && at < size)
    {
        const char byte = data[at++];
        if (byte == ' ')
        {
            endUploadName(upload);
        }
        else if (isForbiddenNameByte(static_cast<unsigned char>(byte)))
        {
            upload.step = Upload::Step::BAD_NAME;
        }
        else
        {
            upload.name += byte;
            if (upload.name.size() >= kMaxUploadNameAttempts)
                endUploadName(upload);
        }
    }
    // Stops here when the name was refused or when no byte is left for the data.
    if (upload.step != Upload::Step::DATA || at == size)
        return at;
    const char* start = data + at;
    const void* newline = std::memchr(start, '\n', size - at);
    const size_t length =
        newline != nullptr ? static_cast<size_t>(static_cast<const char*>(newline) - start) : size - at;
    // blocks may still hold up to three characters from the previous read, and the new ones
    // complete that block.
    upload.blocks.append(start, length);
    at += length;
    // Only whole blocks are decoded now. If 6 characters came, whole is 4 and 2 wait; with 7 more
    // there are 9, so 8 are decoded and 1 waits.
    const size_t whole = upload.blocks.size() / 4 * 4;
    const bool fits = decodeUploadBlocks(upload.blocks.data(), whole, upload.contents, maxSize);
    // A '\r' that follows whole blocks just before the newline is left over here too, so "\r\n" at
    // the end of the data does no harm.
    upload.blocks.erase(0, whole);
    if (!fits)
    {
        upload.step = Upload::Step::TOO_LARGE;
    }
    else if (newline != nullptr)
    {
        // A last block of fewer than four characters is lost.
        upload.step = Upload::Step::DONE;
        // The newline is used up with the upload; otherwise processInput would find an empty line
        // next.
        ++at;
    }
    return at;
}

// Treats a closed connection as the end of the data. A client that closes right after a valid name
// therefore gets an empty file, while a refused name stays refused for settleUpload to answer.
void Console::endUpload(Upload& upload)
{
    if (upload.step == Upload::Step::NAME)
        endUploadName(upload);
    if (upload.step == Upload::Step::DATA)
        upload.step = Upload::Step::DONE;
}

// Runs on a writer thread, or on the console thread when none could be started. It needs no lock
// because it reads only the stored path and an upload that nobody else changes any more.
bool Console::writeUpload(const Upload& upload) const
{
    std::string path = _writablePath;
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += upload.name;
    // Written crash-safe: a crash mid-write keeps the old file. A client that closes mid-transfer ends its
    // upload there (endUpload), and the part that came does replace the file.
    return FileUtils::writeFileAtomically(path, upload.contents.data(), upload.contents.size());
}

// ---- commands ----

std::string Console::helpText() const
{
    std::string text;
    for (const auto& entry : _commands)
    {
        const Command& command = entry.second;
        text += formatText("\t%s", command.name.c_str());
        // Lines up the help texts for tab stops of 8 columns. "fps" gets 3 - 0 = 3 tabs and
        // "projection", with 10 letters, 3 - 1 = 2, so both texts begin at column 32. A name of 24
        // letters or more gets no tab at all.
        const int tabs = 3 - static_cast<int>(command.name.size() / 8);
        for (int i = 0; i < tabs; ++i)
            text += '\t';
        text += formatText("%s\n", command.help.c_str());
    }
    return text;
}

// ---- handlers

void Console::commandConfig(int socket, const std::string&)
{
    // The prompt is added after the formatting, so it survives even when a long text is cut to the
    // reply limit.
    post(socket,
         []() { return formatText("%s", Configuration::getInstance()->getInfo().c_str()) + kPrompt; });
}

// Works directly on the console thread, since the flag is atomic. The flag belongs to the console
// and not to one client, so "on" starts the lines for all of them. Only the query is answered.
void Console::commandDebugMsg(int socket, const std::string& arguments)
{
    if (arguments == "on")
        _shared->forwardDebugStrings = true;
    else if (arguments == "off")
        _shared->forwardDebugStrings = false;
    else
        sendFormatted(socket, "Debug message is: %s\n", _shared->forwardDebugStrings ? "on" : "off");
}

void Console::commandDirector(int socket, const std::string& arguments)
{
    if (arguments == "help" || arguments == "-h")
    {
        sendText(socket, kDirectorHelp, std::strlen(kDirectorHelp));
        return;
    }
    if (arguments == "start")
    {
        // A stopped director runs no frame, so no main-thread hand-off would ever deliver this one: it acts
        // from here, while the main loop only checks that the animation is stopped.
        Director::getInstance()->startAnimation();
        return;
    }
    // Lambdas without captures convert to this plain pointer, which the posted task can copy. An
    // unknown directive leaves it null and is ignored without an answer.
    void (*action)(Director*) = nullptr;
    if (arguments == "pause")
        action = [](Director* director) { director->pause(); };
    else if (arguments == "resume")
        action = [](Director* director) { director->resume(); };
    else if (arguments == "stop")
        action = [](Director* director) { director->stopAnimation(); };
    else if (arguments == "end")
        action = [](Director* director) { director->end(); };
    if (action == nullptr)
        return;
    post(socket,
         [action]()
         {
             action(Director::getInstance());
             return std::string();
         });
}

void Console::commandExit(int socket, const std::string&)
{
    // Closed once the answers before the "exit" are out.
    if (Client* client = findClient(socket))
        closeAfterAnswers(*client);
}

void Console::commandFileUtils(int socket, const std::string& arguments)
{
    if (arguments == "flush")
    {
        // The file utilities belong to the main thread.
        post(socket,
             []()
             {
                 FileUtils::getInstance()->purgeCachedEntries();
                 return std::string();
             });
    }
    else if (arguments.empty())
    {
        // Copied into the task, which may run after the console is gone and so must not reach for
        // the member.
        const std::string writablePath = _writablePath;
        post(socket,
             [writablePath]()
             {
                 FileUtils* fileUtils = FileUtils::getInstance();
                 std::string text = "\nSearch Paths:\n";
                 for (const auto& path : fileUtils->getSearchPaths())
                     text += formatText("%s\n", path.c_str());
                 text += "\nResolution Order:\n";
                 for (const auto& order : fileUtils->getSearchResolutionsOrder())
                     text += formatText("%s\n", order.c_str());
                 text += "\nWriteble Path:\n";
                 text += formatText("%s\n", writablePath.c_str());
                 text += "\nFull Path Cache:\n";
                 for (const auto& entry : FullPathCacheReader::of(fileUtils))
                     text += formatText("%s -> %s\n", entry.first.c_str(), entry.second.c_str());
                 return text + kPrompt;
             });
    }
    else
    {
        sendFormatted(socket, "Unsupported argument: '%s'. Supported arguments: 'flush' or nothing",
                      arguments.c_str());
    }
}

void Console::commandFps(int socket, const std::string& arguments)
{
    if (arguments == "on" || arguments == "off")
    {
        const bool on = arguments == "on";
        post(socket,
             [on]()
             {
                 Director::getInstance()->setDisplayStats(on);
                 return std::string();
             });
        return;
    }
    post(socket, []()
         { return formatText("FPS is: %s\n", Director::getInstance()->isDisplayStats() ? "on" : "off"); });
}

void Console::commandHelp(int socket, const std::string&)
{
    static const char kHeader[] = "\nAvailable commands:\n";
    // sizeof counts the terminating zero byte, so that byte is sent along with the header.
    sendText(socket, kHeader, sizeof(kHeader));
    const std::string text = helpText();
    sendText(socket, text.data(), text.size());
}

void Console::commandProjection(int socket, const std::string& arguments)
{
    if (arguments.empty())
    {
        post(socket,
             []()
             {
                 const char* name = "unknown";
                 // A value beyond the three listed keeps the name "unknown".
                 switch (static_cast<int>(Director::getInstance()->getProjection()))
                 {
                 case 0:
                     name = "2d";
                     break;
                 case 1:
                     name = "3d";
                     break;
                 case 2:
                     name = "custom";
                     break;
                 default:
                     break;
                 }
                 return formatText("Current projection: %s\n", name);
             });
    }
    else if (arguments == "2d" || arguments == "3d")
    {
        const Director::Projection projection =
            arguments == "2d" ? Director::Projection::_2D : Director::Projection::_3D;
        post(socket,
             [projection]()
             {
                 Director::getInstance()->setProjection(projection);
                 return std::string();
             });
    }
    else
    {
        sendFormatted(socket, "Unsupported argument: '%s'. Supported arguments: '2d' or '3d'\n",
                      arguments.c_str());
    }
}

void Console::commandResolution(int socket, const std::string& arguments)
{
    if (arguments.empty())
    {
        post(socket,
             []()
             {
                 Director* director = Director::getInstance();
                 const Size points = director->getWinSize();
                 const Size pixels = director->getWinSizeInPixels();
                 Size design;
                 int policy = static_cast<int>(ResolutionPolicy::UNKNOWN);
                 Rect visible;
                 // Without a view the policy is reported as UNKNOWN, and the design size and
                 // visible rectangle keep their defaults.
                 if (GLView* view = director->getOpenGLView())
                 {
                     design = view->getDesignResolutionSize();
                     policy = static_cast<int>(view->getResolutionPolicy());
                     visible = view->getVisibleRect();
                 }
                 return formatText(
                     "Window Size:\n\t%d x %d (points)\n\t%d x %d (pixels)\n\t%d x %d (design resolution)\n"
                     "Resolution Policy: %d\nVisible Rect:\n\torigin: %d x %d\n\tsize: %d x %d\n",
                     static_cast<int>(points.width), static_cast<int>(points.height),
                     static_cast<int>(pixels.width), static_cast<int>(pixels.height),
                     static_cast<int>(design.width), static_cast<int>(design.height), policy,
                     static_cast<int>(visible.origin.x), static_cast<int>(visible.origin.y),
                     static_cast<int>(visible.size.width), static_cast<int>(visible.size.height));
             });
        return;
    }
    int width = 0;
    int height = 0;
    int policy = 0;
    // Parsed before posting, so a refusal is answered at once and the main-thread task needs
    // nothing but three checked numbers.
    if (!parseResolution(arguments, width, height, policy))
    {
        engine::log("Console: resolution '%s' refused", arguments.c_str());
        sendText(socket, kResolutionInvalid, std::strlen(kResolutionInvalid));
        return;
    }
    post(socket,
         [width, height, policy]()
         {
             if (GLView* view = Director::getInstance()->getOpenGLView())
             {
                 view->setDesignResolutionSize(static_cast<float>(width), static_cast<float>(height),
                                               static_cast<ResolutionPolicy>(policy));
             }
             return std::string();
         });
}

void Console::commandSceneGraph(int socket, const std::string&)
{
    post(socket,
         []()
         {
             std::string text = "\n";
             int total = 0;
             // Depth first in child order, without recursion so that a deep tree cannot exhaust the stack.
             std::vector<std::pair<Node*, int>> stack;
             if (Scene* scene = Director::getInstance()->getRunningScene())
                 stack.emplace_back(scene, 0);
             while (!stack.empty())
             {
                 // A copy, because pop_back would leave a reference dangling.
                 const auto entry = stack.back();
                 stack.pop_back();
                 ++total;
                 // One dash per level: the scene gets none, its children one, their children two.
                 text.append(static_cast<size_t>(entry.second), '-');
                 text += formatText(" %s\n", entry.first->getDescription().c_str());
                 const auto& children = static_cast<const Node*>(entry.first)->getChildren();
                 // Pushed in reverse, so that the first child is on top of the stack. For children
                 // A and B, A and everything below it is printed before B.
                 for (auto it = children.rbegin(); it != children.rend(); ++it)
                     stack.emplace_back(*it, entry.second + 1);
             }
             text += formatText("Total Nodes: %d\n", total);
             return text + kPrompt;
         });
}

void Console::commandTextures(int socket, const std::string& arguments)
{
    if (arguments == "flush")
    {
        post(socket,
             []()
             {
                 // The cache is looked up when the task runs, on the main thread, and may be
                 // missing.
                 if (TextureCache* cache = Director::getInstance()->getTextureCache())
                     cache->removeAllTextures();
                 return std::string();
             });
    }
    else if (arguments.empty())
    {
        post(socket,
             []()
             {
                 TextureCache* cache = Director::getInstance()->getTextureCache();
                 const std::string info = cache != nullptr ? cache->getCachedTextureInfo() : std::string();
                 return formatText("%s", info.c_str()) + kPrompt;
             });
    }
    else
    {
        sendFormatted(socket, "Unsupported argument: '%s'. Supported arguments: 'flush' or nothing",
                      arguments.c_str());
    }
}

void Console::commandTouch(int socket, const std::string& arguments)
{
    std::vector<TouchStep> steps;
    switch (planTouch(arguments, steps))
    {
    case TouchParse::HELP:
        sendText(socket, kTouchHelp, std::strlen(kTouchHelp));
        return;
    case TouchParse::IGNORED:
        return;
    case TouchParse::INVALID:
        sendText(socket, kTouchInvalid, std::strlen(kTouchInvalid));
        return;
    case TouchParse::OK:
        break;
    }
    // A generator of our own: reseeding the C library's would disturb the game's random sequence.
    std::minstd_rand generator(static_cast<std::minstd_rand::result_type>(std::time(nullptr)));
    // Chosen once per command, so that the steps posted below count as one touch.
    _touchId = static_cast<int64_t>(generator());
    const intptr_t id = static_cast<intptr_t>(_touchId);
    for (const TouchStep& step : steps)
    {
        // Each step is a task of its own. Tasks run in the order they were posted, so the begin
        // comes before the moves and the end comes last.
        post(socket,
             [step, id]()
             {
                 simulateTouch(step, id);
                 return std::string();
             });
    }
}

// Puts the client into upload mode: from here on processInput passes its bytes to readUpload until
// settleUpload ends the upload. The bytes behind the command word may already be in the buffer,
// and the same loop takes them next.
void Console::commandUpload(int socket)
{
    Client* client = findClient(socket);
    if (client == nullptr)
        return;
    client->upload = std::make_unique<Upload>();
    // The whole upload keeps to one deadline, however its bytes trickle in.
    client->uploadDeadline = Clock::now() + limit(_uploadTimeout);
}

void Console::commandVersion(int socket, const std::string&)
{
    // Answered straight from the console thread, as no main-thread object is involved.
    sendFormatted(socket, "%s\n", engineVersion());
}

} // namespace engine
