#include "transport.h"

#include "commandtexts.h"
#include "frame.h"
#include "msgqueue.h"
#include "serialcomm.h"
#include "textformat.h"
#include "timer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace fprn {

// The hidden form of the library: the serial port and the reply timer, both owned by the
// thread that opened the library.
class TDLLForm {
public:
    explicit TDLLForm(Transport& owner) : owner_(owner) {
        Comm1.SetCommName("COM2");
        Comm1.SetBaudRate(9600);
        Comm1.SetParityCheck(false);
        Comm1.SetOutx_CtsFlow(false);
        Comm1.SetOutx_DsrFlow(false);
        Comm1.SetDtrControl(TDtrControl::DtrEnable);
        Comm1.SetDsrSensitivity(false);
        Comm1.SetTxContinueOnXoff(false);
        Comm1.SetOutx_XonXoffFlow(false);
        Comm1.SetInx_XonXoffFlow(true);
        Comm1.SetReplaceWhenParityError(false);
        Comm1.SetIgnoreNullChar(false);
        Comm1.SetRtsControl(TRtsControl::RtsEnable);
        Comm1.SetXonLimit(500);
        Comm1.SetXoffLimit(500);
        Comm1.SetByteSize(TByteSize::_8);
        Comm1.SetParity(TParity::None);
        Comm1.SetStopBits(TStopBits::_1);
        Comm1.SetXonChar(0x11);
        Comm1.SetXoffChar(0x13);
        Comm1.SetReplacedChar(0x00);
        Comm1.SetReadIntervalTimeout(1);
        Comm1.SetReadTotalTimeoutMultiplier(0);
        Comm1.SetReadTotalTimeoutConstant(0);
        Comm1.SetWriteTotalTimeoutMultiplier(0);
        Comm1.SetWriteTotalTimeoutConstant(0);
        Comm1.OnReceiveData = [this](TComm&, const char* buffer, std::size_t length) {
            owner_.Comm1ReceiveData(buffer, length);
        };
        Comm1.OnSendDataEmpty = [this](TComm&) { owner_.Comm1SendDataEmpty(); };
        Comm1.OnRequestHangup = [this](TComm&) { owner_.Comm1RequestHangup(); };
        Timer1.SetEnabled(false);
        Timer1.SetOnTimer([this] { owner_.Timer1Timer(); });
    }

    // A message to it only wakes a wait of this thread (an abort from another thread).
    static constexpr std::uint32_t kWakeMessage = 1;

    // 0 reply, -1 time-out, -2 aborted, -3 the line hung up.
    int WaitAnswer(int ms);

    TComm Comm1;
    plat::Timer Timer1;
    plat::Target Wake{[](plat::Message&) {}};
    // The other side hung up (a printer switched off, an adapter pulled): nothing more comes
    // in on this port until it is opened again.
    bool LineDown = false;

private:
    Transport& owner_;
};

int TDLLForm::WaitAnswer(int ms) {
    Transport& t = owner_;
    // An abort is not cleared here: one from another thread may come before the wait starts.
    t.timeout_ = false;
    Timer1.SetInterval(static_cast<unsigned>(ms));
    t.answerState_ = 0;
    plat::PumpUntil([&] { return t.sendDone_ || t.abort_ || t.pendingError_; });
    t.assembler_.Reset();
    Timer1.SetEnabled(true);
    plat::PumpUntil([&] {
        return t.timeout_ || t.abort_ || t.answerState_ > 0 || t.pendingError_.has_value() ||
               LineDown;
    });
    // A reply that completed in the same pass as the time-out still counts.
    int result = t.abort_ ? -2 : t.answerState_ > 0 ? 0 : LineDown ? -3 : -1;
    t.answerState_ = -1;
    Timer1.SetEnabled(false);
    return result;
}

namespace {

using Caller = LibraryOwner::Caller;

// A refusal of a function without a return buffer: its message goes to stderr.
int Refused(const char* function, const char* message) {
    std::fprintf(stderr, "fprn: %s: %s\n", function, message);
    return FPRN_DRIVER_ERROR;
}

} // namespace

Transport::Transport() = default;

Transport::~Transport() {
    auto held = ownership_.Hold();
    if (held.Who() == Caller::OtherProcess) {
        // A forked child's copy of the parent's form: closing it would stop the parent's
        // threads through their shared event and wait for threads this process does not
        // have. It stays as it is, reachable, until the child ends.
        static auto* kept = new std::vector<std::unique_ptr<TDLLForm>>;
        kept->push_back(std::move(form_));
        return;
    }
    // Unloading without CloseFPrn: stop the threads and release the port.
    ReleasePort(held);
}

void Transport::ReleasePort(LibraryOwner::Held& held) {
    try {
        if (form_) form_->Comm1.ClosePort();
    } catch (...) {
    }
    form_.reset();
    held.Close();
}

int Transport::OpenFPrn(const char* port, std::int32_t baudRate) {
    auto held = ownership_.Hold();
    switch (held.Who()) {
    case Caller::OtherProcess:
        return Refused("OpenFPrn", kWrongProcessMessage);
    case Caller::Owner:
    case Caller::OtherThread:
        return kResultNotOpen;
    case Caller::OwnerEnded:
        ReleasePort(held);
        break;
    case Caller::Closed:
        break;
    }
    try {
        auto form = std::make_unique<TDLLForm>(*this);
        form->Comm1.SetCommName(port ? port : "");
        form->Comm1.SetBaudRate(static_cast<std::uint32_t>(baudRate));
        form->Comm1.OpenPort();
        held.Open(form->Wake.Ref());
        form_ = std::move(form);
    } catch (...) {
        return -2;
    }
    return 0;
}

int Transport::CloseFPrn() {
    // The port, its threads and the form belong to the opening thread; from another thread
    // the close would race a running command.
    auto held = ownership_.Hold();
    switch (held.Who()) {
    case Caller::OtherProcess:
        return Refused("CloseFPrn", kWrongProcessMessage);
    case Caller::OtherThread:
        return Refused("CloseFPrn", kWrongThreadMessage);
    case Caller::Closed:
        return 0;
    case Caller::Owner:
        if (held.Busy()) return kResultBusy;
        break;
    case Caller::OwnerEnded:
        break;
    }
    ReleasePort(held);
    return 0;
}

int Transport::AbortFPrn() {
    auto held = ownership_.Hold();
    switch (held.Who()) {
    case Caller::OtherProcess:
        return Refused("AbortFPrn", kWrongProcessMessage);
    case Caller::Closed:
    case Caller::OwnerEnded:
        return 0;
    case Caller::Owner:
    case Caller::OtherThread:
        break;
    }
    // The running wait may be blocked in its thread's queue: the message wakes it to see the
    // flag.
    abort_ = true;
    held.Wake().Post(TDLLForm::kWakeMessage);
    return 0;
}

int Transport::IsCommandExecuting() {
    auto held = ownership_.Hold();
    if (held.Who() == Caller::OtherProcess)
        return Refused("isCommandExecuting", kWrongProcessMessage);
    return held.Busy() ? 0 : 1;
}

namespace {

// Zero-fills the record and reports a failure of the driver itself, with its message in the
// caller's buffer.
void ReportDriverError(TFPrnResult* result, int code, int error, const std::string& message,
                       char* buffer, std::int32_t* length) {
    *result = TFPrnResult{};
    result->Code = code;
    result->ErrorNumber = error;
    if (!buffer || !length || *length <= 0) return;
    auto room = static_cast<std::size_t>(*length);
    std::size_t n = std::min(room, message.size());
    std::memcpy(buffer, message.data(), n);
    if (n < room) buffer[n] = '\0';
    *length = static_cast<std::int32_t>(n);
}

bool SizeQuery(TFPrnResult* result, BytesView text, std::int32_t* length) {
    if (!length || *length != 0) return false;
    *length = ReturnBufLength(text.substr(0, std::min<std::size_t>(2, text.size())));
    result->Code = 0;
    return true;
}

} // namespace

bool Transport::BuildText(TFPrnResult* result, BytesView code, char* buffer, std::int32_t* length,
                          const std::function<void()>& build) {
    if (!result) return false;
    try {
        build();
        return true;
    } catch (const ArgumentError& e) {
        if (!SizeQuery(result, code, length))
            ReportDriverError(result, FPRN_ARGUMENT_ERROR, 0, e.what(), buffer, length);
    } catch (const std::exception& e) {
        ReportDriverError(result, FPRN_DRIVER_ERROR, 0, e.what(), buffer, length);
    }
    return false;
}

void Transport::ExecUpload(Upload mode, TFPrnResult* result, BytesView text, char* buffer,
                           std::int32_t* length) {
    if (!result) return;
    if (SizeQuery(result, text, length)) return;
    const char* capture = mode == Upload::Plu ? "_Plu.mem" : "_RtnPkg.mem";
    try {
        // Its messages and timer would never come to another thread: it would wait for good.
        {
            auto held = ownership_.Hold();
            const char* refusal = nullptr;
            switch (held.Who()) {
            case Caller::OtherProcess:
                refusal = kWrongProcessMessage;
                break;
            case Caller::OtherThread:
                refusal = kWrongThreadMessage;
                break;
            case Caller::OwnerEnded:
                refusal = kOwnerEndedMessage;
                break;
            case Caller::Closed:
                // The upload's file is cleared all the same; under the lock, so that no upload
                // of an owner that opens meanwhile has it yet.
                if (mode != Upload::None) CaptureFile().Prepare(capture);
                *result = TFPrnResult{};
                result->Code = kResultNotOpen;
                return;
            case Caller::Owner:
                // A command refused as busy leaves the running upload's mode and file alone.
                if (held.Busy()) {
                    *result = TFPrnResult{};
                    result->Code = kResultBusy;
                    return;
                }
                held.SetBusy(true);
                break;
            }
            if (refusal) {
                ReportDriverError(result, FPRN_DRIVER_ERROR, 0, refusal, buffer, length);
                return;
            }
        }
        struct EndCommand {
            Transport& t;
            ~EndCommand() {
                t.capture_.Close();
                t.upload_ = Upload::None;
                t.ownership_.Hold().SetBusy(false);
            }
        } endCommand{*this};
        upload_ = mode;
        if (mode != Upload::None) capture_.Prepare(capture);
        RunCommand(text, *result);
        if (result->Code != 0 || !length) return;
        if (*length < 0) {
            *length = 0;
            return;
        }
        const Bytes& reply = assembler_.Payload();
        std::size_t n = std::min(static_cast<std::size_t>(*length), reply.size());
        if (buffer && n) std::memcpy(buffer, reply.data(), n);
        *length = buffer ? static_cast<std::int32_t>(n) : 0;
    } catch (const FileError& e) {
        ReportDriverError(result, FPRN_DRIVER_ERROR, e.error(), e.what(), buffer, length);
    } catch (const std::exception& e) {
        ReportDriverError(result, FPRN_DRIVER_ERROR, 0, e.what(), buffer, length);
    }
}

void Transport::RunCommand(BytesView text, TFPrnResult& result) {
    result = TFPrnResult{};
    // An abort belongs to the command it was meant for.
    abort_ = false;
    struct EndRun {
        Transport& t;
        ~EndRun() {
            t.replies_.End();
            t.traceFailed_ = false;
            t.pendingError_.reset();
        }
    } endRun{*this};

    DrainStaleInput();
    if ((form_->LineDown && !Reopen()) || !SendCommand(text)) {
        result.Code = kResultNoReply;
        return;
    }
    const Bytes& reply = assembler_.Payload();
    if (reply.size() == 4 && reply[1] == '0' &&
        (reply[0] == 'E' || reply[0] == 'P' || reply[0] == 'M')) {
        result.Code = reply[0] == 'E' ? -4 : reply[0] == 'P' ? -5 : -6;
        char d1 = reply[2], d2 = reply[3];
        if (d1 >= '0' && d1 <= '9' && d2 >= '0' && d2 <= '9')
            result.ErrorNumber = (d1 - '0') * 10 + (d2 - '0');
    }
}

void Transport::DrainStaleInput() {
    // Bytes that came in between commands are logged and dropped before this command starts
    // collecting, also when the host did not pump since the last command.
    plat::DispatchPending();
    if (pendingError_) throw *pendingError_;
}

bool Transport::Reopen() {
    // The name is looked up again: a re-plugged adapter or a printer switched on again comes
    // back as a new device under it.
    TComm& comm = form_->Comm1;
    comm.ClosePort();
    std::string note = "-- " + comm.CommName();
    bool opened = true;
    try {
        comm.OpenPort();
        form_->LineDown = false;
        note += " opened again";
    } catch (const ECommsError& e) {
        const int error = errno;
        note += std::string(" not opened again: ") + e.what() + " (" + std::strerror(error) + ")";
        opened = false;
    }
    const bool logged = trace_.AppendNote(note, TraceLog::Wait::Pump,
                                          [this] { return abort_ || pendingError_.has_value(); });
    if (pendingError_) throw *pendingError_;
    return opened && logged;
}

bool Transport::SendCommand(BytesView text) {
    const Bytes frame = BuildFrame(sequence_, text);
    replies_.Begin(sequence_);
    // The first record goes before the frame: a log that cannot be written, or that another
    // program keeps locked, stops the command while nothing has reached the printer. The host
    // is served meanwhile and may abort.
    const auto stop = [this] { return abort_ || pendingError_.has_value(); };
    const Bytes record = TraceRecord(frame);
    const bool logged = trace_.AppendRecord(record, TraceLog::Wait::Pump, stop);
    if (pendingError_) throw *pendingError_;
    if (!logged) return false;
    for (int count = 0;;) {
        if (count > 0) {
            LogAfterSending(record, true);
            if (abort_) return false;
        }
        form_->Comm1.SendData(frame.data(), frame.size());
        replies_.Sent();
        const std::size_t sent = static_cast<std::size_t>(count);
        int r = form_->WaitAnswer(sent < firstReplyTimeoutsMs_.size() ? firstReplyTimeoutsMs_[sent]
                                                                      : replyTimeoutMs_);
        if (pendingError_) throw *pendingError_;
        if (r == 0) return true;
        if (r == -2 || r == -3) return false;
        if (++count == 3) return false;
    }
}

void Transport::LogAfterSending(BytesView record, bool pump) {
    // The printer carries out what it got, so the command ends as its answer says. The log
    // stays unwritable, and the next command's first record meets that before it sends. A log
    // that failed once in this command is not waited for again.
    using Wait = TraceLog::Wait;
    const Wait wait = traceFailed_ ? Wait::None : pump ? Wait::Pump : Wait::Sleep;
    try {
        trace_.AppendRecord(record, wait, [this] { return abort_.load(); });
    } catch (const FileError& e) {
        if (!traceFailed_) std::fprintf(stderr, "fprn: %s\n", e.what());
        traceFailed_ = true;
    }
}

void Transport::LogFromHandler(BytesView record) {
    // A handler does not serve messages while it waits: its record must be written before
    // the next message is taken.
    if (replies_.FrameSent())
        LogAfterSending(record, false);
    else
        trace_.AppendRecord(record, TraceLog::Wait::Sleep);
}

void Transport::HandlerFailed(const FileError& e) {
    if (ownership_.Hold().Busy()) {
        pendingError_ = e;
    } else {
        // No command to end; the host still learns of it at the next command's first record,
        // since the log stays unwritable.
        std::fprintf(stderr, "fprn: %s\n", e.what());
    }
}

void Transport::Comm1ReceiveData(const char* buffer, std::size_t length) {
    BytesView chunk(buffer, length);
    try {
        LogFromHandler(TraceRecord(chunk));
        if (answerState_ != 0 || pendingError_) return;
        bool upload = upload_ != Upload::None;
        // A late answer of an earlier command is logged above with its chunk and not taken.
        // An upload's data frames carry the printer's own numbers: from its first one on, all
        // are taken.
        bool complete = assembler_.Feed(
            chunk, upload,
            [this](BytesView payload) {
                replies_.Answered();
                dataSinceTick_ = true;
                capture_.Append(payload);
            },
            [this](std::uint8_t sequence) { return replies_.Late(sequence); });
        if (complete) {
            replies_.Answered();
            answerState_ = 1;
        }
    } catch (const FileError& e) {
        HandlerFailed(e);
    }
}

void Transport::Comm1RequestHangup() {
    form_->LineDown = true;
    try {
        LogFromHandler(TraceNote("-- " + form_->Comm1.CommName() + " hung up"));
    } catch (const FileError& e) {
        HandlerFailed(e);
    }
}

void Transport::Comm1SendDataEmpty() {
    sendDone_ = true;
}

void Transport::Timer1Timer() {
    if (upload_ != Upload::None) {
        timeout_ = !dataSinceTick_;
        dataSinceTick_ = false;
    } else {
        timeout_ = true;
    }
}

} // namespace fprn
