#pragma once
// The host's asynchronous signals (SIGINT, SIGTERM, SIGHUP, SIGCHLD, SIGUSR1, ...: all but the
// faults that a thread's own instruction raises) kept from the threads the libraries start in
// its process. A host that blocks one in its threads to take it with sigwait must not have a
// library thread take it instead, or be ended by its default action there.
#include "platexport.h"

#include <functional>
#include <signal.h>
#include <thread>

namespace fprn::plat {

// Blocks the asynchronous signals in the calling thread while it lives, and puts the thread's
// mask back after; every thread started meanwhile takes the block with it.
class FPRN_PLAT_API QuietSignals {
public:
    QuietSignals();
    ~QuietSignals();
    QuietSignals(const QuietSignals&) = delete;
    QuietSignals& operator=(const QuietSignals&) = delete;

private:
    sigset_t previous_;
};

// Runs `body` on a new thread that has the asynchronous signals blocked from its first
// instruction on. Throws what std::thread throws.
FPRN_PLAT_API std::thread StartQuietThread(std::function<void()> body);

} // namespace fprn::plat
