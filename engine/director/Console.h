#pragma once

#include "engine/core/Ref.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace engine
{

class EventListenerCustom;
class Scheduler;

// The remote debug console: a table of text commands that inspect or drive the running engine. It is off
// until `listenOnTCP` is called; it then serves clients on 127.0.0.1 from its own thread, one command per
// line ("name arguments\n"). Whatever a command does to engine objects runs on the main thread through the
// scheduler's function queue (at the end of the next tick; after the draw while the director is paused);
// replies built there travel back to the console thread, which alone writes to the sockets. The one
// exception is "director start": a stopped director runs no frame that could deliver it.
// Clients are served each on its own: nothing one sends, withholds or leaves unread makes another wait. A
// client is closed when it stays silent past the idle limit, when its unread answers pass a cap or none
// of them is taken for a time, and when its upload runs past its deadline.
class Console : public Ref
{
public:
    struct Command
    {
        std::string name;
        std::string help;
        std::function<void(int, const std::string&)> callback;
    };

    // Received bytes not yet split into lines. A line longer than kMaxLineLength is dropped up to its
    // newline.
    struct LineBuffer
    {
        std::string pending;
        bool discarding = false;
    };

    enum class LineResult
    {
        NEED_MORE,
        LINE,
        TOO_LONG,
    };

    struct TouchStep
    {
        enum class Phase
        {
            TAP,
            BEGIN,
            MOVE,
            END,
        };
        Phase phase;
        float x;
        float y;
    };

    enum class TouchParse
    {
        HELP,
        IGNORED,
        INVALID,
        OK,
    };

    // An upload as its "name data\n" arrives: the name, then the Base64 text decoded block by block.
    struct Upload
    {
        enum class Step
        {
            NAME,
            DATA,
            DONE,
            BAD_NAME,
            TOO_LARGE,
        };
        Step step = Step::NAME;
        std::string name;
        std::string contents;
        std::string blocks; // text not yet decoded: fewer than four characters
    };

    static constexpr size_t kMaxLineLength = 4096;
    // A swipe posts one move per unit of its longer side; longer swipes are refused.
    static constexpr float kMaxSwipeLength = 10000.0f;
    static constexpr size_t kMaxPendingDebugStrings = 1000;
    // Clients served at once; one more is refused.
    static constexpr size_t kDefaultMaxClients = 16;
    // Seconds a client may go without sending a byte or taking an answer before it is closed.
    static constexpr double kDefaultIdleTimeout = 20.0;
    // Bytes of answers a client may leave unread; one that leaves more is dropped.
    static constexpr size_t kDefaultMaxPendingOutput = size_t(1) << 20;
    // Seconds a client's unread answers may wait without any byte of them taken; then it is dropped.
    static constexpr double kDefaultWriteTimeout = 5.0;
    // Decoded bytes one upload may hold; a larger one is refused and its connection closed.
    static constexpr size_t kDefaultMaxUploadSize = size_t(16) << 20;
    // Seconds one upload may take in all; a slower one fails and its connection is closed.
    static constexpr double kDefaultUploadTimeout = 10.0;

    Console();
    ~Console() override;

    // Main thread. Listens on 127.0.0.1 (never another interface) at `port`, 0 for any free port, and starts
    // the console thread. False, with a log line, when already running or the socket cannot be set up.
    bool listenOnTCP(int port);
    // Main thread. Ends the console thread, waits for the uploads being written and closes every socket;
    // queued replies are dropped.
    void stop();
    bool isRunning() const { return _running; }
    // The bound port while running, else 0.
    int getListeningPort() const { return _port; }

    // Any thread: keeps a copy of the text for the clients while forwarding is on.
    void log(const char* text);
    bool isForwardingDebugStrings() const;

    const std::map<std::string, Command>& getCommands() const { return _commands; }
    // Any thread; takes effect from the next upload.
    void setMaxUploadSize(size_t bytes) { _maxUploadSize = bytes; }
    size_t getMaxUploadSize() const { return _maxUploadSize; }
    // Any thread; takes effect from the next upload.
    void setUploadTimeout(double seconds) { _uploadTimeout = seconds; }
    double getUploadTimeout() const { return _uploadTimeout; }
    // Any thread; the limits on clients, checked from the next accepted client, answer or second on. A limit
    // in seconds past a day counts as a day.
    void setMaxClients(size_t clients) { _maxClients = clients; }
    size_t getMaxClients() const { return _maxClients; }
    void setIdleTimeout(double seconds) { _idleTimeout = seconds; }
    double getIdleTimeout() const { return _idleTimeout; }
    void setMaxPendingOutput(size_t bytes) { _maxPendingOutput = bytes; }
    size_t getMaxPendingOutput() const { return _maxPendingOutput; }
    void setWriteTimeout(double seconds) { _writeTimeout = seconds; }
    double getWriteTimeout() const { return _writeTimeout; }
    const std::string& getWritablePath() const { return _writablePath; }

    // Handlers of the table; the console thread calls them with the client's socket.
    void commandConfig(int socket, const std::string& arguments);
    void commandDebugMsg(int socket, const std::string& arguments);
    void commandDirector(int socket, const std::string& arguments);
    void commandExit(int socket, const std::string& arguments);
    void commandFileUtils(int socket, const std::string& arguments);
    void commandFps(int socket, const std::string& arguments);
    void commandHelp(int socket, const std::string& arguments);
    void commandProjection(int socket, const std::string& arguments);
    void commandResolution(int socket, const std::string& arguments);
    void commandSceneGraph(int socket, const std::string& arguments);
    void commandTextures(int socket, const std::string& arguments);
    void commandTouch(int socket, const std::string& arguments);
    // Starts the client's upload: the bytes after "upload " are its name and data.
    void commandUpload(int socket);
    void commandVersion(int socket, const std::string& arguments);

    // Parsers of what clients send; pure, any thread.
    static LineResult takeLine(LineBuffer& buffer, std::string& line);
    // Command word up to the first space; the rest, without surrounding white space, as arguments.
    static void splitCommandLine(const std::string& line, std::string& command, std::string& arguments);
    // Pieces between single spaces: two spaces in a row give an empty piece.
    static std::vector<std::string> splitBySpace(const std::string& text);
    // True when the whole text, with no leading white space, reads as one float.
    static bool isFloat(const std::string& text);
    // Width, height and policy of "resolution"; false when the size is not positive or the policy unknown.
    static bool parseResolution(const std::string& arguments, int& width, int& height, int& policy);
    // The touches a "touch" command simulates, in posting order.
    static TouchParse planTouch(const std::string& arguments, std::vector<TouchStep>& steps);
    // A name an upload may write inside the writable path.
    static bool isValidUploadName(const std::string& name);
    static bool isForbiddenNameByte(unsigned char byte);
    // Takes the upload's next bytes up to its end; returns how many it used (the rest are command lines).
    static size_t readUpload(Upload& upload, const char* data, size_t size, size_t maxSize);
    // The stream ended: a name whole so far names the file, with the data that came, a part as much as the
    // whole (closing is one way to end an upload).
    static void endUpload(Upload& upload);
    // Writes a finished upload into the writable path, crash-safe; false (logged) when it cannot.
    bool writeUpload(const Upload& upload) const;

    // The text of "help".
    std::string helpText() const;

private:
    struct Shared;
    struct Client;
    struct Writer;
    using Clock = std::chrono::steady_clock;

    void addCommand(const char* name, const char* help,
                    std::function<void(int, const std::string&)> callback);
    void loop();
    // Milliseconds until the next client's deadline, at most the poll period.
    int waitMilliseconds(Clock::time_point now) const;
    void acceptClients(Clock::time_point now);
    void readFromClient(Client& client, Clock::time_point now);
    // Handles what the client sent so far, and what its end of the stream means.
    void serve(Client& client);
    void processInput(Client& client);
    // Acts on where the client's upload has got to; false while it still reads.
    bool settleUpload(Client& client);
    void startWrite(Client& client);
    void takeFinishedWrites();
    void dispatchLine(int socket, const std::string& line);
    void deliverReplies();
    void deliverDebugStrings();
    void flush(Client& client, Clock::time_point now);
    void checkDeadlines(Client& client, Clock::time_point now);
    // The client's answers go out, then its connection closes; nothing more it sends is read.
    static void closeAfterAnswers(Client& client);
    Client* findClient(int socket);
    Client* findClientById(uint64_t id);

    // Runs `work` on the main thread; a non-empty text it returns is sent to the client that asked.
    void post(int socket, std::function<std::string()> work);
    // Queues the text for the client (nothing for a socket that is no client).
    void sendText(int socket, const char* data, size_t size);
    void sendFormatted(int socket, const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 3, 4)))
#endif
        ;

    int _listenSocket = -1;
    std::vector<std::unique_ptr<Client>> _clients;
    std::thread _thread;
    std::atomic<bool> _running{false};
    std::atomic<bool> _endThread{false};
    std::string _writablePath;
    std::map<std::string, Command> _commands;
    std::shared_ptr<Shared> _shared;
    int64_t _touchId = 0;
    std::atomic<size_t> _maxUploadSize{kDefaultMaxUploadSize};
    std::atomic<double> _uploadTimeout{kDefaultUploadTimeout};
    std::atomic<size_t> _maxClients{kDefaultMaxClients};
    std::atomic<double> _idleTimeout{kDefaultIdleTimeout};
    std::atomic<size_t> _maxPendingOutput{kDefaultMaxPendingOutput};
    std::atomic<double> _writeTimeout{kDefaultWriteTimeout};
    // Finished uploads being written to disk, each on a thread of its own (console thread).
    std::vector<std::unique_ptr<Writer>> _writers;

    int _port = 0;
    Scheduler* _scheduler = nullptr;
    bool _installedLogForwarder = false;
    EventListenerCustom* _afterDrawListener = nullptr;
    uint64_t _nextClientId = 1;
    // The client whose line is being handled (console thread); posted replies go back to it.
    uint64_t _currentClientId = 0;
};

} // namespace engine
