#pragma once
// Who holds a driver library and whether a command of it runs: one record under one lock, so
// that a call decides on the owner and the state together, once.
#include "msgqueue.h"

#include <mutex>

namespace fprn {

class LibraryOwner {
public:
    enum class Caller {
        Closed,       // nobody holds the library
        Owner,        // the thread that opened it
        OtherThread,  // another thread, while the owner runs
        OwnerEnded,   // any thread, once the owner has ended: the library is free to take
        OtherProcess, // a child forked from the process that opened it
    };

    // The lock held for one decision and what follows from it.
    class Held {
    public:
        Caller Who() const;
        bool Busy() const { return owner_.busy_; }
        void SetBusy(bool busy) { owner_.busy_ = busy; }
        // The calling thread takes the library; `wake` reaches its waits from other threads.
        void Open(plat::TargetRef wake);
        void Close();
        const plat::TargetRef& Wake() const { return owner_.wake_; }

    private:
        friend class LibraryOwner;
        explicit Held(LibraryOwner& owner);

        LibraryOwner& owner_;
        std::unique_lock<std::mutex> lock_;
    };

    Held Hold() { return Held(*this); }

private:
    plat::ThreadToken thread_; // null while closed
    plat::TargetRef wake_;
    bool busy_ = false;
};

} // namespace fprn
