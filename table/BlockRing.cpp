// The ring of blocks and the worker threads that do them.
#include "BlockRing.h"

#include <algorithm>
#include <vector>

#ifndef TOVALIX_BATCH_THREADS
#define TOVALIX_BATCH_THREADS 0
#endif
#if TOVALIX_BATCH_THREADS
#include <condition_variable>
#include <mutex>
#include <thread>
#endif

namespace tovalix::table {

// Blocks are numbered in the order they are handed over; block n lives in slot n % slots. Every
// count below only grows: taken <= begun <= handedOver <= taken + slots.
struct BlockRing::State {
    State(std::size_t workers, std::size_t slots, WorkFn work)
        : workerCount(workers), slotCount(std::max<std::size_t>(slots, 1)), work(std::move(work)),
          done(slotCount, 0) {}

    std::size_t workerCount;
    std::size_t slotCount;
    WorkFn work;
    std::vector<unsigned char> done;  // by slot: its block is done
    std::size_t handedOver = 0;
    std::size_t begun = 0;  // blocks taken up by a thread
    std::size_t taken = 0;
#if TOVALIX_BATCH_THREADS
    std::vector<std::thread> workers;
    std::mutex mutex;                     // guards the counts and `done`
    std::condition_variable workAvailable;  // a block was handed over, or the ring stops
    std::condition_variable oldestDone;     // the oldest block is done
    bool stopping = false;
    std::size_t waiting = 0;  // workers waiting for a block: a block handed over wakes one

    // A worker: takes up the oldest block not yet begun, whenever there is one.
    void WorkerLoop(std::size_t thread) {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            if (!stopping && begun == handedOver) {
                ++waiting;
                workAvailable.wait(lock, [&] { return stopping || begun < handedOver; });
                --waiting;
            }
            if (stopping)
                return;
            Do(lock, thread);
        }
    }

    // Does the oldest block not yet begun (there is one), without the lock while at it.
    void Do(std::unique_lock<std::mutex>& lock, std::size_t thread) {
        const std::size_t block = begun++;
        lock.unlock();
        work(block % slotCount, thread);
        lock.lock();
        done[block % slotCount] = 1;
        if (block == taken)
            oldestDone.notify_one();
    }
#endif
};

BlockRing::BlockRing(std::size_t workers, std::size_t slots, WorkFn work)
    : state_(std::make_unique<State>(workers, slots, std::move(work))) {}

BlockRing::~BlockRing() { Stop(); }

std::size_t BlockRing::Workers() const { return state_->workerCount; }
std::size_t BlockRing::Slots() const { return state_->slotCount; }

bool BlockRing::CanFill() const { return state_->handedOver - state_->taken < state_->slotCount; }

std::size_t BlockRing::Filling() const { return state_->handedOver % state_->slotCount; }

bool BlockRing::Pending() const { return state_->taken < state_->handedOver; }

#if TOVALIX_BATCH_THREADS

void BlockRing::HandOver() {
    State& s = *state_;
    bool wake = false;
    {
        const std::lock_guard<std::mutex> lock(s.mutex);
        s.done[s.handedOver % s.slotCount] = 0;
        ++s.handedOver;
        wake = s.waiting > 0;
    }
    if (s.workerCount == 0)
        return;
    if (s.workers.empty()) {
        // The engine sets the floating-point setting it needs on whatever thread runs it.
        s.workers.reserve(s.workerCount);
        for (std::size_t i = 0; i < s.workerCount; ++i)
            s.workers.emplace_back([&s, i] { s.WorkerLoop(i + 1); });
    } else if (wake) {
        // Only when one waits: a worker busy with a block takes the next one when it is done.
        s.workAvailable.notify_one();
    }
}

std::size_t BlockRing::Oldest(bool wait) {
    State& s = *state_;
    const std::size_t slot = s.taken % s.slotCount;
    std::unique_lock<std::mutex> lock(s.mutex);
    while (!s.done[slot]) {
        if (!wait || s.stopping)
            return s.slotCount;
        if (s.begun < s.handedOver)
            s.Do(lock, 0);
        else
            s.oldestDone.wait(lock, [&] { return s.done[slot] != 0 || s.begun < s.handedOver; });
    }
    return slot;
}

void BlockRing::Release() {
    const std::lock_guard<std::mutex> lock(state_->mutex);
    ++state_->taken;
}

void BlockRing::Stop() {
    State& s = *state_;
    {
        const std::lock_guard<std::mutex> lock(s.mutex);
        s.stopping = true;
    }
    s.workAvailable.notify_all();
    for (std::thread& worker : s.workers)
        worker.join();
    s.workers.clear();
}

#else

void BlockRing::HandOver() {
    State& s = *state_;
    s.done[s.handedOver % s.slotCount] = 0;
    ++s.handedOver;
}

std::size_t BlockRing::Oldest(bool wait) {
    State& s = *state_;
    const std::size_t slot = s.taken % s.slotCount;
    while (!s.done[slot]) {
        if (!wait)
            return s.slotCount;
        const std::size_t block = s.begun++;
        s.work(block % s.slotCount, 0);
        s.done[block % s.slotCount] = 1;
    }
    return slot;
}

void BlockRing::Release() { ++state_->taken; }

void BlockRing::Stop() {}

#endif

}  // namespace tovalix::table
