/*
 * Tests for the per-thread message queue. A Target receives messages posted through its refs from
 * any thread, and its handler runs on the thread that created it, only when that thread pumps or
 * dispatches. Each test posts, then drives the queue with PumpUntil, PumpUntilOr, DispatchPending
 * or PeekMessage with DispatchMessage. It checks arrival order, the handling thread, whether the
 * queue fd is readable, and what happens when targets, threads or forked children end.
 */
#include <gtest/gtest.h>
#include <memory>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "msgqueue.h"
#include "pumphelpers.h"
#include "timer.h"

namespace fprn::plat {
namespace {

using test::PumpUntilOr;

// True only when poll reports POLLIN within timeoutMs. The default of 0 makes it an instant check
// of whether the fd would wake a host loop.
bool Readable(int fd, int timeoutMs = 0) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, timeoutMs) > 0 && (p.revents & POLLIN);
}

TEST(MessageQueue, PostsFromManyThreadsArriveOnTheOwnerInPostingOrder) {
    constexpr int kThreads = 4;
    constexpr int kEach = 500;
    std::vector<int> next(kThreads, 0);
    int received = 0;
    bool inOrder = true;
    bool onOwner = true;
    auto owner = std::this_thread::get_id();
    // The id carries the sender's index and param its sequence number. Only each sender's own
    // order is checked, since messages from different senders may interleave.
    Target target([&](Message& m) {
        int sender = static_cast<int>(m.id);
        int seq = static_cast<int>(m.param);
        inOrder = inOrder && seq == next[sender] && m.bytes == "payload " + std::to_string(seq);
        next[sender] = seq + 1;
        onOwner = onOwner && std::this_thread::get_id() == owner;
        ++received;
    });
    std::vector<std::thread> senders;
    for (int t = 0; t < kThreads; ++t)
        senders.emplace_back([ref = target.Ref(), t] {
            for (int i = 0; i < kEach; ++i)
                ref.Post(static_cast<std::uint32_t>(t), static_cast<std::uint64_t>(i),
                         "payload " + std::to_string(i));
        });
    // The main thread pumps while the senders still post, until all 2000 (4 × 500) messages have
    // been handled. The join comes afterwards.
    EXPECT_TRUE(PumpUntilOr([&] { return received == kThreads * kEach; }));
    for (auto& s : senders) s.join();
    EXPECT_TRUE(inOrder);
    EXPECT_TRUE(onOwner);
}

TEST(MessageQueue, HandlerRunsOnlyWhenTheOwnerDispatches) {
    int calls = 0;
    Target target([&](Message& m) { calls += m.bytes == "x"; });
    // The main thread's queue starts empty, so any later readability comes from this test's posts.
    EXPECT_FALSE(Readable(QueueFd()));
    // A worker's own queue and dispatch leave the owner's message alone.
    std::thread([ref = target.Ref(), mainFd = QueueFd()] {
        EXPECT_NE(QueueFd(), mainFd);
        int own = 0;
        Target mine([&](Message&) { ++own; });
        mine.Post(1);
        ref.Post(7, 0, "x");
        // Only the worker's own message is handled (1, not 2): the message posted through ref sits
        // in the owner's queue.
        EXPECT_EQ(DispatchPending(), 1u);
        EXPECT_EQ(own, 1);
    }).join();
    EXPECT_TRUE(HasPending() && Readable(QueueFd()));
    PumpUntil([] { return true; }); // the condition is checked before anything is taken
    Message m;
    // PeekMessage hands the message over without running the handler, so calls stays 0 until
    // DispatchMessage.
    ASSERT_TRUE(PeekMessage(m));
    EXPECT_FALSE(m.IsTimerTick());
    // Taken: a host loop watching the fd must not wake again.
    EXPECT_FALSE(HasPending() || Readable(QueueFd()));
    EXPECT_EQ(calls, 0);
    DispatchMessage(m);
    EXPECT_EQ(calls, 1);
    // ...and after every item.
    target.Post(1, 0, "x");
    target.Post(2, 0, "x");
    // Pumping stops once calls reaches 2 and leaves the second message queued, so DispatchPending
    // then handles exactly one.
    PumpUntil([&] { return calls == 2; });
    EXPECT_EQ(DispatchPending(), 1u);
    EXPECT_EQ(calls, 3);
}

TEST(MessageQueue, PostsToADeadTargetOrQueueAreRefusedAndQueuedOnesFreed) {
    std::vector<std::string> got;
    auto doomed = std::make_unique<Target>([&](Message& m) { got.push_back("doomed " + m.bytes); });
    Target survivor([&](Message& m) { got.push_back("survivor " + m.bytes); });
    TargetRef doomedRef = doomed->Ref();
    // A 100000-byte payload is queued so that dropping it on destruction is exercised with a large
    // allocation.
    EXPECT_TRUE(doomedRef.Post(1, 0, std::string(100000, 'a')));
    EXPECT_TRUE(survivor.Post(1, 0, "b"));
    EXPECT_TRUE(doomedRef.Post(1, 0, "c"));
    // Destroying the target drops both of its queued messages ("a" and "c"). Posting through its
    // ref is then refused.
    doomed.reset();
    EXPECT_FALSE(doomedRef.Post(1, 0, "d"));
    EXPECT_EQ(DispatchPending(), 1u);
    EXPECT_EQ(got, std::vector<std::string>{"survivor b"});

    // Only dropped messages were queued: the fd must fall quiet.
    auto lone = std::make_unique<Target>();
    // One queued message makes the fd readable; destroying its target must leave the fd quiet and
    // nothing pending.
    lone->Post(2, 0, "e");
    EXPECT_TRUE(Readable(QueueFd()));
    lone.reset();
    EXPECT_FALSE(Readable(QueueFd()));
    EXPECT_FALSE(HasPending());

    // The target outlives its thread, so its messages are still queued when the queue goes.
    std::unique_ptr<Target> orphan;
    // The orphan's thread ends while its ten 50000-byte messages are still queued. After that,
    // posting to the orphan is refused.
    std::thread([&] {
        orphan = std::make_unique<Target>();
        for (int i = 0; i < 10; ++i) orphan->Post(1, 0, std::string(50000, 'z'));
    }).join();
    EXPECT_FALSE(orphan->Post(1, 0, "late"));
    orphan.reset();
    // A default TargetRef is null and refuses posts.
    EXPECT_FALSE(TargetRef().Post(1));
    EXPECT_TRUE(TargetRef().IsNull());
}

TEST(MessageQueue, TargetMayBeDestroyedInsideItsOwnHandler) {
    int calls = 0;
    std::unique_ptr<Target> target;
    target = std::make_unique<Target>([&](Message& m) {
        ++calls;
        // The target is destroyed from inside its own handler. The second message must never be
        // delivered.
        target.reset();
        EXPECT_EQ(m.bytes, "first"); // the message stays valid until the handler returns
    });
    target->Post(1, 0, "first");
    target->Post(1, 0, "second");
    DispatchPending();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(HasPending());
}

TEST(MessageQueue, AForkedChildsPostsAndTimersLeaveTheParentsQueueAlone) {
    const int parentFd = QueueFd();
    // Drains the parent's queue first, so that any readability seen later would come from the
    // child.
    DispatchPending();
    ASSERT_FALSE(Readable(parentFd));
    pid_t child = fork();
    if (child == 0) {
        // The thread of the child: a message, and a timer still armed when it ends.
        bool got = false;
        int ticks = 0;
        Target target([&](Message&) { got = true; });
        Timer timer([&] { ++ticks; });
        target.Post(1);
        timer.SetInterval(1);
        timer.SetEnabled(true);
        PumpUntil([&] { return got && ticks > 0; });
        // _exit ends the child without running destructors, with the timer still armed.
        _exit(0);
    }
    ASSERT_GT(child, 0);
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The parent's fd must stay quiet for 200 ms after the child has gone.
    EXPECT_FALSE(Readable(parentFd, 200));
}

TEST(MessageQueue, HandlerMayPumpAgainForANestedWait) {
    std::vector<int> order;
    Target target;
    target.SetHandler([&](Message& m) {
        order.push_back(static_cast<int>(m.id));
        if (m.id == 1) {
            // Trace: handling 1 pumps 2 and then 3 inside the nested wait, which stops at three
            // entries. The handler then appends 10, and the outer pump delivers 4.
            PumpUntil([&] { return order.size() >= 3; });
            order.push_back(10);
        }
    });
    for (std::uint32_t id = 1; id <= 4; ++id) target.Post(id);
    EXPECT_TRUE(PumpUntilOr([&] { return order.size() == 5; }));
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 10, 4}));
}

} // namespace
} // namespace fprn::plat
