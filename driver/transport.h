#pragma once
// The command transport of a driver library: opens the port, frames each command text,
// sends it with repeats, waits for the reply while pumping the caller's messages, and
// captures uploads. One instance is the module state of one loaded library.
#include "bytes.h"
#include "driverfiles.h"
#include "include/tovarin_types.h"
#include "libraryowner.h"
#include "msgqueue.h"
#include "replyassembler.h"

#include <atomic>
#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fprn {

static_assert(sizeof(TFPrnResult) == 7 * sizeof(std::int32_t));

inline constexpr int kResultNotOpen = -1;
inline constexpr int kResultBusy = -2;
inline constexpr int kResultNoReply = -3;

inline constexpr char kWrongThreadMessage[] =
    "Call refused: every driver call but AbortFPrn must come from the thread that called "
    "OpenFPrn";
// Each fits the 100 bytes of most return buffers.
inline constexpr char kWrongProcessMessage[] =
    "Call refused: the driver belongs to the process that called OpenFPrn, not to a forked child";
inline constexpr char kOwnerEndedMessage[] =
    "Call refused: the thread that called OpenFPrn has ended; any thread may call CloseFPrn or "
    "OpenFPrn";

class TDLLForm;

// Which command a reply frame belongs to. The printer answers in order and answers every send
// of a command that reaches it, so a command may still answer after it has ended.
class ReplyMatch {
public:
    // A new command under `sequence`: an ended command of that number is no longer told apart.
    void Begin(std::uint8_t sequence) {
        mayAnswer_.reset(sequence);
        current_ = {sequence};
    }
    void Sent() { ++current_.sends; }
    bool FrameSent() const { return current_.sends > 0; }
    // The running command's own answer (of an upload: its first data frame or its end frame):
    // every earlier command has answered by now.
    void Answered() {
        current_.answered = true;
        mayAnswer_.reset();
    }
    // A frame under this number is an earlier command's late answer.
    bool Late(std::uint8_t sequence) const { return mayAnswer_.test(sequence); }
    // The command may still answer when it went out and got no answer, or went out again.
    void End() {
        if (current_.sends > 1 || (current_.sends == 1 && !current_.answered))
            mayAnswer_.set(current_.sequence);
        current_ = {};
    }

private:
    struct Command {
        std::uint8_t sequence = 0;
        int sends = 0;
        bool answered = false;
    };
    Command current_;
    // Numbers of ended commands that may still answer.
    std::bitset<256> mayAnswer_;
};

class Transport {
public:
    enum class Upload { None, Plu, Package };

    Transport();
    // Closes the port and stops its threads when the host forgot CloseFPrn; in a forked child
    // it leaves them alone, since they are the parent's.
    ~Transport();
    Transport(const Transport&) = delete;
    Transport& operator=(const Transport&) = delete;

    // The library belongs to the thread that opened it, in its process. Once that thread has
    // ended, any thread may close or open it. In a process forked from the owner's every call
    // is refused with FPRN_DRIVER_ERROR and kWrongProcessMessage (on stderr for the functions
    // without a buffer), and nothing of the parent's is touched.
    int OpenFPrn(const char* port, std::int32_t baudRate);
    // Refused from a thread other than a running owner's (FPRN_DRIVER_ERROR, a line on stderr).
    int CloseFPrn();
    // From any thread: ends the running command's wait at once.
    int AbortFPrn();
    int IsCommandExecuting();

    // Runs one command text (any bytes). Never throws. Refused with FPRN_DRIVER_ERROR and
    // kWrongThreadMessage from a thread other than OpenFPrn's, kOwnerEndedMessage once it
    // has ended.
    void ExecCommand(TFPrnResult* result, BytesView text, char* buffer, std::int32_t* length) {
        ExecUpload(Upload::None, result, text, buffer, length);
    }
    // As ExecCommand, with an upload mode on for the call. A call while another command runs
    // leaves the running upload's mode and file alone.
    void ExecUpload(Upload mode, TFPrnResult* result, BytesView text, char* buffer,
                    std::int32_t* length);

    // Builds a command text and runs it. `code` answers the size query even when the
    // arguments cannot be formatted. Never throws.
    template <class Build>
    void Run(TFPrnResult* result, BytesView code, Build build, char* buffer, std::int32_t* length,
             Upload mode = Upload::None) {
        Bytes text;
        if (!BuildText(result, code, buffer, length, [&] { text = build(); })) return;
        if (mode == Upload::None)
            ExecCommand(result, text, buffer, length);
        else
            ExecUpload(mode, result, text, buffer, length);
    }

    // Test seams, not reachable through the exported functions.
    void SetReplyTimeout(int milliseconds) { replyTimeoutMs_ = milliseconds; }
    // The waits after the first sends of a command, in turn; later sends wait SetReplyTimeout's.
    void SetFirstReplyTimeouts(std::vector<int> milliseconds) {
        firstReplyTimeoutsMs_ = std::move(milliseconds);
    }
    void SetTraceFolder(std::string folder) { trace_.SetFolder(std::move(folder)); }
    void SetTraceLockTimeout(std::chrono::milliseconds timeout) { trace_.SetLockTimeout(timeout); }

private:
    friend class TDLLForm;

    // Stops the threads, closes the port and frees the form.
    void ReleasePort(LibraryOwner::Held& held);
    bool BuildText(TFPrnResult* result, BytesView code, char* buffer, std::int32_t* length,
                   const std::function<void()>& build);
    void RunCommand(BytesView text, TFPrnResult& result);
    bool SendCommand(BytesView text);
    void DrainStaleInput();
    // Appends to the trace log once the command's frame is out: a failure is reported, not
    // thrown. `pump`: called from the command itself, not from a message handler.
    void LogAfterSending(BytesView record, bool pump);
    // Logs a record from a receive handler, which does not serve messages while it waits.
    void LogFromHandler(BytesView record);
    void HandlerFailed(const FileError& e);
    // Opens the hung-up port again by its name; false when it cannot be opened yet.
    bool Reopen();

    // Handlers of the form's components.
    void Comm1ReceiveData(const char* buffer, std::size_t length);
    void Comm1SendDataEmpty();
    void Comm1RequestHangup();
    void Timer1Timer();

    std::unique_ptr<TDLLForm> form_;
    // Open or closed, the owner, the form's wake-up target and whether a command runs.
    LibraryOwner ownership_;
    std::atomic<bool> abort_ = false;
    bool timeout_ = false;
    bool sendDone_ = true;
    int answerState_ = -1;
    ReplyAssembler assembler_;
    std::uint8_t sequence_ = 0;
    ReplyMatch replies_;

    Upload upload_ = Upload::None;
    bool dataSinceTick_ = false;
    CaptureFile capture_;
    TraceLog trace_;
    // A file failure inside a receive handler, carried out of the wait to the command.
    std::optional<FileError> pendingError_;
    // The running command's trace log failed since its frame went out.
    bool traceFailed_ = false;
    int replyTimeoutMs_ = 5000;
    std::vector<int> firstReplyTimeoutsMs_;
};

} // namespace fprn
