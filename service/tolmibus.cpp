/*
 * TTolmIBusComm drives a half-duplex packet link to a printer over a serial port: it configures
 * and opens the port, writes encoded packets and waits for an acknowledgement byte or a reply
 * frame, with retries, plus wake-up bursts, a logon that searches for the printer's rate, and an
 * identification request. Every wait pumps events until a flag changes; the port callbacks and a
 * shared timer set these flags (sendDone_, hungUp_, timerExpired_, the receiver's completion), and
 * failed_ ends any wait in progress. Each public operation takes a Running guard and calls a Do*
 * worker, so a handler served during a wait cannot start a second operation. SetActive(true) must
 * come first, since SendData refuses while the port is inactive or hung up.
 */
#include "tolmibus.h"

#include "driverfiles.h"
#include "dynlib.h"
#include "msgqueue.h"
#include "serialcomm.h"
#include "timer.h"

#include <algorithm>
#include <ctime>

namespace fprn {

namespace tb = tolmibus;

namespace {

// Indexed by the TBaudRate value in BaudRateValue; the logon search also steps through all five
// entries in turn.
constexpr std::uint32_t RateTable[] = {9600, 19200, 38400, 57600, 115200};
constexpr std::uint32_t WakeUpRate = 4800;
constexpr std::uint32_t FirstLogonRate = 9600;
// Worked number: at 4800 a 64-byte burst is 64*10*1000/4800 = 133 ms of line time, so WaitSent
// allows 2*133+1000 = 1266 ms.
constexpr std::size_t WakeUpLength = 64;
constexpr std::uint8_t WakeUpByte = 0x66;
// The loop in DoLogon runs attempt 0 to 20, so at most 21 logon packets go out.
constexpr int LogonAttempts = 20; // repeats after the first logon
constexpr std::uint16_t LogonNumber = 1;
// Sent with CmdLogon as the packet number of the identification request in DoReadIdentification.
constexpr std::uint16_t IdentificationNumber = 0x10;
// Placed in byte 14 of a broadcast logon according to scaleType_, in place of the strict flag.
constexpr std::uint8_t ScaleMarker1024 = 0x5A;
constexpr std::uint8_t ScaleMarker5120 = 0xA5;
// Grace beyond the line time of a write before a port that does not take it counts as failed.
constexpr int SendGraceMs = 1000;

// Guards the public operations against being started again from a handler served inside one.
class Running {
public:
    // entered_ is true only when the flag was clear; a nested guard finds it set, reports not
    // entered, and its destructor leaves the flag for the outer guard to clear.
    explicit Running(bool& flag) : flag_(flag), entered_(!flag) { flag_ = true; }
    ~Running() {
        if (entered_) flag_ = false;
    }
    bool Entered() const { return entered_; }

private:
    bool& flag_;
    bool entered_;
};

// Takes eight BCD digits from IntToBcd into four bytes and writes them in reverse order, so out[0]
// receives bcd[3].
void StoreBcdLowFirst(std::uint32_t value, std::uint8_t* out) {
    std::uint8_t bcd[4];
    tb::IntToBcd(value, 8, bcd);
    for (int i = 0; i < 4; ++i) out[i] = bcd[3 - i];
}

} // namespace

// No range check: rate must be one of the five table indices.
std::uint32_t BaudRateValue(TBaudRate rate) {
    return RateTable[static_cast<int>(rate)];
}

// The port starts at 9600, 8 data bits, no parity, 1 stop bit, DTR off and RTS on, with no
// XON/XOFF flow control; the callbacks only feed the receiver or set flags, and the timer stays
// off until a wait arms it.
TTolmIBusComm::TTolmIBusComm()
    : comm_(std::make_unique<TComm>()),
      timer_(std::make_unique<plat::Timer>([this] { TimerExpired(); })) {
    comm_->SetBaudRate(FirstLogonRate);
    comm_->SetByteSize(TByteSize::_8);
    comm_->SetParity(TParity::None);
    comm_->SetStopBits(TStopBits::_1);
    comm_->SetDtrControl(TDtrControl::DtrDisable);
    comm_->SetRtsControl(TRtsControl::RtsEnable);
    comm_->SetTxContinueOnXoff(false);
    comm_->SetOutx_XonXoffFlow(false);
    comm_->SetIgnoreNullChar(false);
    comm_->SetReadIntervalTimeout(1);
    comm_->OnReceiveData = [this](TComm&, const char* buffer, std::size_t length) {
        CommReceiveData(buffer, length);
    };
    comm_->OnSendDataEmpty = [this](TComm&) { CommSendDataEmpty(); };
    comm_->OnRequestHangup = [this](TComm&) { CommRequestHangup(); };
    timer_->SetEnabled(false);
}

TTolmIBusComm::~TTolmIBusComm() {
    if (active_) SetActive(false);
}

// Closing always closes the port and writes the trace, even when not active; opening reopens an
// active port and resets every wait flag and the trace only after OpenPort succeeds.
void TTolmIBusComm::SetActive(bool active) {
    if (!active) {
        active_ = false;
        // A wait in progress (this runs from a handler) ends instead of waiting on a closed port.
        if (running_) failed_ = true;
        comm_->ClosePort();
        WriteTrace();
        return;
    }
    comm_->SetCommName(commName_);
    if (active_) {
        active_ = false;
        comm_->ClosePort();
    }
    try {
        comm_->OpenPort();
    } catch (const ECommsError&) {
        if (reporter_) reporter_("Error opening " + commName_ + "!\r\nplease select other ports.");
        // After a failed open active_ stays false, so later sends are refused.
        throw;
    }
    active_ = true;
    hungUp_ = false;
    failed_ = false;
    sendDone_ = true;
    trace_.clear();
}

void TTolmIBusComm::SetBaudRate(TBaudRate rate) {
    baudRate_ = rate;
    ApplyRate(BaudRateValue(rate));
}

void TTolmIBusComm::SetRetryCount(int count) {
    retryCount_ = std::clamp(count, 0, MaxRetryCount);
}

// Only sets failed_; any wait in progress then ends on its next pump check.
void TTolmIBusComm::Abort() {
    failed_ = true;
}

void TTolmIBusComm::ApplyRate(std::uint32_t rate) {
    comm_->SetBaudRate(rate);
}

// --- Waiting -------------------------------------------------------------------------------

void TTolmIBusComm::TimerExpired() {
    timerExpired_ = true;
    // Disabling here makes each arming of the timer a single expiry.
    timer_->SetEnabled(false);
}

void TTolmIBusComm::CommReceiveData(const char* buffer, std::size_t length) {
    receiver_.Feed(reinterpret_cast<const std::uint8_t*>(buffer), length);
}

void TTolmIBusComm::CommSendDataEmpty() {
    // The writer also reports once when it starts; only an empty queue means our bytes left.
    if (comm_->SendEmpty()) sendDone_ = true;
}

// hungUp_ stays set until the next successful SetActive(true), so SendData refuses from now on.
void TTolmIBusComm::CommRequestHangup() {
    hungUp_ = true;
    failed_ = true;
}

bool TTolmIBusComm::SendData(const std::uint8_t* bytes, std::size_t count) {
    if (!active_ || hungUp_) return false;
    // Cleared before the write so that WaitSent waits for the empty-queue callback; it is restored
    // on an immediate failure so no wait hangs on it.
    sendDone_ = false;
    if (!comm_->SendData(bytes, count)) {
        sendDone_ = true;
        return false;
    }
    return true;
}

bool TTolmIBusComm::WaitSent(std::size_t count) {
    auto start = std::chrono::steady_clock::now();
    // Bounded by twice the line time at the current rate, so that a port that never empties
    // fails the operation instead of holding it.
    std::uint32_t rate = std::max<std::uint32_t>(comm_->BaudRate(), 1);
    // The rate is floored at 1 so the division cannot be by zero.
    auto lineMs = static_cast<int>(count * 10 * 1000 / rate);
    timerExpired_ = false;
    timer_->SetInterval(static_cast<unsigned>(2 * lineMs + SendGraceMs));
    timer_->SetEnabled(true);
    plat::PumpUntil([this] { return sendDone_ || failed_ || hungUp_ || timerExpired_; });
    timer_->SetEnabled(false);
    stats_.sendWait += std::chrono::steady_clock::now() - start;
    // A timer expiry before the queue emptied counts as a failure, just as a hang-up does.
    if (!sendDone_ || hungUp_) failed_ = true;
    return !failed_;
}

void TTolmIBusComm::ResetReceiveState() {
    // A failure from an earlier operation does not end the next wait, but a hang-up still does.
    failed_ = hungUp_;
    waitEnded_ = false;
    receiver_.Reset();
}

// Returns Aborted on a failed send or failure, TimedOut on expiry (Acked in broadcast mode, where
// expiry is the normal end), FrameReply in frame mode, otherwise Nak or Acked by the reply byte.
int TTolmIBusComm::WaitReply(int intervalMs) {
    ResetReceiveState();
    if (!WaitSent(tb::WireSize)) return Aborted;

    auto start = std::chrono::steady_clock::now();
    timerExpired_ = false;
    timer_->SetInterval(static_cast<unsigned>(std::max(intervalMs, 1)));
    timer_->SetEnabled(true);
    plat::PumpUntil([this] {
        return timerExpired_ || waitEnded_ || failed_ || hungUp_ || receiver_.IsComplete();
    });
    timer_->SetEnabled(false);
    stats_.replyWait += std::chrono::steady_clock::now() - start;

    if (failed_ || hungUp_) {
        failed_ = true;
        return Aborted;
    }
    if (timerExpired_ || waitEnded_) return broadCast_ ? Acked : TimedOut;
    if (receiver_.Mode() == tb::ReceiveMode::Frame) return FrameReply;
    return receiver_.ReplyByte() == tb::NakByte ? Nak : Acked;
}

bool TTolmIBusComm::Delay(int ms) {
    Running running(running_);
    // Refused when called from a handler during another operation.
    if (!running.Entered()) return false;
    return DoDelay(ms);
}

// Unguarded worker, used by SendWakeUpTwice inside its own guard.
bool TTolmIBusComm::DoDelay(int ms) {
    timerExpired_ = false;
    timer_->SetInterval(static_cast<unsigned>(std::max(ms, 1)));
    timer_->SetEnabled(true);
    plat::PumpUntil([this] { return timerExpired_ || failed_ || hungUp_; });
    timer_->SetEnabled(false);
    if (hungUp_) failed_ = true;
    return !failed_;
}

bool DelaySeconds(TTolmIBusComm& comm, int seconds) {
    return comm.Delay(seconds * 1000);
}

// --- Packets -------------------------------------------------------------------------------

bool TTolmIBusComm::WritePacket() {
    wire_ = tb::EncodePacket(packet_);
    ++stats_.packets;
    return SendData(wire_.data(), wire_.size());
}

// packet_ is rebuilt from request_ on each try because a previous DecodePacket overwrote it; the
// receiver is given the bytes just encoded.
bool TTolmIBusComm::ResendRequest() {
    packet_ = request_;
    wire_ = tb::EncodePacket(packet_);
    receiver_.SetEcho(wire_);
    ++stats_.packets;
    return SendData(wire_.data(), wire_.size());
}

// Broadcast: one send and one wait of the broadcast interval, never repeated.
bool TTolmIBusComm::BroadcastPacket() {
    if (!WritePacket()) {
        failed_ = true;
        return false;
    }
    receiver_.SetMode(tb::ReceiveMode::Acknowledgement);
    if (WaitReply(broadCastInterval_) < 0) {
        failed_ = true;
        return false;
    }
    return true;
}

// Any result other than Acked, such as Nak or TimedOut, repeats; with retryCount_ 2 at most three
// packets go out before failed_ is set.
bool TTolmIBusComm::SendPacketWaitAck() {
    if (broadCast_) {
        return BroadcastPacket();
    }
    for (int repeats = 0;; ++repeats) {
        if (!WritePacket()) {
            failed_ = true;
            return false;
        }
        receiver_.SetMode(tb::ReceiveMode::Acknowledgement);
        if (WaitReply(retryInterval_) == Acked) return true;
        if (failed_ || repeats >= retryCount_) {
            failed_ = true;
            return false;
        }
    }
}

// A frame with a checksum error is retried like a missing reply; on final failure packet_ holds
// the request or the last bad decode.
bool TTolmIBusComm::SendPacketWaitReply() {
    for (int repeats = 0;; ++repeats) {
        checksumError_ = false;
        if (!ResendRequest()) {
            failed_ = true;
            return false;
        }
        receiver_.SetMode(tb::ReceiveMode::Frame);
        if (WaitReply(retryInterval_) == FrameReply) {
            packet_ = tb::DecodePacket(receiver_.ReceivedFrame(), checksumError_);
            if (!checksumError_) return true;
        }
        if (failed_ || repeats >= retryCount_) {
            failed_ = true;
            return false;
        }
    }
}

// Layout: command in byte 0, the number set by SetPacketNumber, the whole of data_ at DataOffset,
// and the sum stored last.
void TTolmIBusComm::BuildPacket(tb::Packet& packet, std::uint8_t command, std::uint16_t number) {
    packet.fill(0);
    packet[0] = command;
    tb::SetPacketNumber(packet, number);
    std::copy(data_.begin(), data_.end(), packet.begin() + tb::DataOffset);
    tb::StoreSum(packet);
}

bool TTolmIBusComm::SendBlock(std::uint8_t command, std::uint16_t number) {
    Running running(running_);
    if (!running.Entered()) return false;
    BuildPacket(packet_, command, number);
    return SendPacketWaitAck();
}

bool TTolmIBusComm::RequestBlock(std::uint8_t command, std::uint16_t number) {
    Running running(running_);
    if (!running.Entered()) return false;
    return DoRequestBlock(command, number);
}

bool TTolmIBusComm::DoRequestBlock(std::uint8_t command, std::uint16_t number) {
    BuildPacket(request_, command, number);
    bool ok = SendPacketWaitReply();
    // The data area is copied into data_ even when the request failed.
    std::copy(packet_.begin() + tb::DataOffset, packet_.begin() + tb::DataOffset + tb::DataSize,
              data_.begin());
    return ok;
}

bool TTolmIBusComm::SendEndOfProgram(std::uint16_t imageSum) {
    Running running(running_);
    if (!running.Entered()) return false;
    packet_.fill(0);
    packet_[0] = tb::CmdProgram;
    tb::SetPacketNumber(packet_, EndOfProgramNumber);
    // The image sum goes low byte first in bytes 3 and 4.
    packet_[3] = static_cast<std::uint8_t>(imageSum & 0xFF);
    packet_[4] = static_cast<std::uint8_t>(imageSum >> 8);
    tb::StoreSum(packet_);
    return SendPacketWaitAck();
}

// --- Wake-up, logon, identification --------------------------------------------------------

bool TTolmIBusComm::SendBurst() {
    std::uint8_t burst[WakeUpLength];
    std::fill(std::begin(burst), std::end(burst), WakeUpByte);
    if (!SendData(burst, sizeof burst)) {
        failed_ = true;
        return false;
    }
    // The rate may change only once the burst has left at 4800.
    return WaitSent(sizeof burst);
}

bool TTolmIBusComm::SendWakeUp() {
    Running running(running_);
    if (!running.Entered()) return false;
    failed_ = hungUp_;
    // The configured rate is restored even when the burst failed; the result is read from failed_.
    ApplyRate(WakeUpRate);
    SendBurst();
    ApplyRate(BaudRateValue(baudRate_));
    return !failed_;
}

bool TTolmIBusComm::SendWakeUpTwice() {
    Running running(running_);
    if (!running.Entered()) return false;
    failed_ = hungUp_;
    ApplyRate(WakeUpRate);
    if (!SendBurst()) return false;
    // The pause runs through DoDelay because this guard is already held.
    if (!DoDelay(tuning_.wakeUpPauseMs)) return false;
    if (!SendBurst()) return false;
    ApplyRate(BaudRateValue(baudRate_));
    return true;
}

bool TTolmIBusComm::Connect(std::uint32_t station, bool strict) {
    Running running(running_);
    if (!running.Entered()) return false;
    // Identification is read only after a successful logon.
    return DoLogon(station, strict) && DoReadIdentification();
}

bool TTolmIBusComm::Logon(std::uint32_t station, bool strict) {
    Running running(running_);
    if (!running.Entered()) return false;
    return DoLogon(station, strict);
}

bool TTolmIBusComm::DoLogon(std::uint32_t station, bool strict) {
    packet_.fill(0);
    packet_[0] = tb::CmdLogon;
    tb::SetPacketNumber(packet_, LogonNumber);
    // The station number goes least significant pair first.
    StoreBcdLowFirst(broadCast_ ? 0 : station, &packet_[3]);
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Bytes 7 to 12 carry the local date and time as BCD, with byte 13 holding the TBaudRate
    // value.
    packet_[7] = tb::ByteToBcd(static_cast<unsigned>(local.tm_year + 1900));
    packet_[8] = tb::ByteToBcd(static_cast<unsigned>(local.tm_mon + 1));
    packet_[9] = tb::ByteToBcd(static_cast<unsigned>(local.tm_mday));
    packet_[10] = tb::ByteToBcd(static_cast<unsigned>(local.tm_hour));
    packet_[11] = tb::ByteToBcd(static_cast<unsigned>(local.tm_min));
    packet_[12] = tb::ByteToBcd(static_cast<unsigned>(local.tm_sec));
    packet_[13] = static_cast<std::uint8_t>(baudRate_);
    packet_[14] = strict ? 0 : 1;
    if (broadCast_) {
        packet_[14] =
            scaleType_ == TBroadCastScaleType::tbs1024 ? ScaleMarker1024 : ScaleMarker5120;
        // In broadcast every station's flag is cleared and its number stored at offset 35 plus 4
        // per station.
        for (int i = 0; i < StationCount; ++i) {
            stations_[i].flag = false;
            StoreBcdLowFirst(stations_[i].number, &packet_[35 + 4 * i]);
        }
    }
    tb::StoreSum(packet_);

    if (broadCast_) {
        ApplyRate(BaudRateValue(baudRate_));
        return BroadcastPacket();
    }

    // Hunt for the printer's rate: 9600, then the table round and round.
    for (int attempt = 0;; ++attempt) {
        // Attempt 0 uses 9600, attempts 1 to 5 use 9600 to 115200, and attempt 6 starts the table
        // again; only a success restores the configured rate.
        ApplyRate(attempt == 0 ? FirstLogonRate : RateTable[(attempt - 1) % 5]);
        if (!WritePacket()) {
            failed_ = true;
            return false;
        }
        receiver_.SetMode(tb::ReceiveMode::Acknowledgement);
        int result = WaitReply(tuning_.logonWaitMs);
        if (result == Acked) {
            ApplyRate(BaudRateValue(baudRate_));
            return true;
        }
        // In strict mode a Nak ends the search at once instead of trying the next rate.
        if (strict && result == Nak) failed_ = true;
        if (failed_ || attempt >= LogonAttempts) {
            failed_ = true;
            return false;
        }
    }
}

bool TTolmIBusComm::ReadIdentification() {
    Running running(running_);
    if (!running.Entered()) return false;
    return DoReadIdentification();
}

bool TTolmIBusComm::DoReadIdentification() {
    // data_ is cleared so only byte 2 is set in the request; the reply's data area is left in
    // data_.
    data_.fill(0);
    data_[2] = 0x10;
    return DoRequestBlock(tb::CmdLogon, IdentificationNumber);
}

// --- Trace ---------------------------------------------------------------------------------

void TTolmIBusComm::WriteTrace() {
    // Falls back to the program folder; with neither folder known, no file is written.
    std::string folder = tuning_.traceFolder.empty() ? plat::ProgramFolder() : tuning_.traceFolder;
    if (folder.empty()) return;
    if (folder.back() != '/') folder += '/';
    std::string text;
    for (const std::string& line : trace_) text += line + "\r\n";
    // Best effort: a folder that cannot be written must not fail the update.
    ReplaceFileContents(folder + "DEBUG.LOG", text);
}

} // namespace fprn
