#include "libraryowner.h"

#include <pthread.h>

namespace fprn {

namespace {

// One lock for the owners of this library. A fork waits until nobody holds it, so a child
// finds it free.
std::mutex gLock;
[[maybe_unused]] const int gForkSafe =
    pthread_atfork([] { gLock.lock(); }, [] { gLock.unlock(); }, [] { gLock.unlock(); });

} // namespace

LibraryOwner::Held::Held(LibraryOwner& owner) : owner_(owner), lock_(gLock) {}

LibraryOwner::Caller LibraryOwner::Held::Who() const {
    const plat::ThreadToken& thread = owner_.thread_;
    if (thread.IsNull()) return Caller::Closed;
    if (thread.OtherProcess()) return Caller::OtherProcess;
    if (thread.IsCurrent()) return Caller::Owner;
    if (thread.Ended()) return Caller::OwnerEnded;
    return Caller::OtherThread;
}

void LibraryOwner::Held::Open(plat::TargetRef wake) {
    owner_.thread_ = plat::ThreadToken::Current();
    owner_.wake_ = std::move(wake);
    owner_.busy_ = false;
}

void LibraryOwner::Held::Close() {
    owner_.thread_ = {};
    owner_.wake_ = {};
    owner_.busy_ = false;
}

} // namespace fprn
