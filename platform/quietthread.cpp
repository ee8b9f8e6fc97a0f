#include "quietthread.h"

#include <pthread.h>

namespace fprn::plat {

QuietSignals::QuietSignals() {
    sigset_t quiet;
    ::sigfillset(&quiet);
    for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT, SIGSYS})
        ::sigdelset(&quiet, fault);
    ::pthread_sigmask(SIG_BLOCK, &quiet, &previous_);
}

QuietSignals::~QuietSignals() {
    ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

std::thread StartQuietThread(std::function<void()> body) {
    // A new thread starts with its creator's mask; the creator's own comes back right after.
    QuietSignals quiet;
    return std::thread(std::move(body));
}

} // namespace fprn::plat
