// The ring of batches and the worker threads that calculate them.
#include "WorkerRing.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <limits>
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

namespace {

// A slot not handed over answers every claim with no rows.
constexpr std::size_t kNotHandedOver = std::numeric_limits<std::size_t>::max() / 2;

struct Slot {
    std::atomic<std::size_t> nextToCalculate{kNotHandedOver};  // claimed claimRows at a time
    std::atomic<std::size_t> count{0};                          // rows handed over
    std::atomic<std::size_t> calculated{0};                     // rows calculated
    std::atomic<std::size_t> sequence{0};                       // the order it was handed over in

    bool Done() const {
        return calculated.load(std::memory_order_acquire) == count.load(std::memory_order_relaxed);
    }
};

}  // namespace

struct WorkerRing::State {
    State(std::size_t workers, std::size_t claimRows, CalculateFn calculate, TakeFn take)
        : workerCount(workers), claimRows(claimRows), calculate(std::move(calculate)),
          take(std::move(take)) {}

    std::size_t workerCount;
    std::size_t claimRows;
    CalculateFn calculate;
    TakeFn take;
    std::array<Slot, kSlots> slots;
    std::size_t handedOver = 0;  // slots handed over so far; the next is filled
    std::size_t taken = 0;       // slots taken so far
#if TOVALIX_BATCH_THREADS
    std::vector<std::thread> workers;
    std::mutex mutex;
    std::condition_variable workAvailable;  // a slot was handed over, or the ring stops
    std::condition_variable slotDone;       // a slot was calculated
    std::uint64_t generation = 0;           // slots handed over, as the workers see them
    bool stopping = false;
#endif

    // Calculates claims of `slot` until none is left.
    void CalculateShare(std::size_t slotIndex, std::size_t thread) {
        Slot& slot = slots[slotIndex];
        for (;;) {
            const std::size_t begin = slot.nextToCalculate.fetch_add(claimRows, std::memory_order_acq_rel);
            const std::size_t count = slot.count.load(std::memory_order_relaxed);
            if (begin >= count)
                return;
            const std::size_t end = std::min(begin + claimRows, count);
            calculate(slotIndex, begin, end, thread);
            if (slot.calculated.fetch_add(end - begin, std::memory_order_acq_rel) + (end - begin) == count) {
#if TOVALIX_BATCH_THREADS
                // Under the lock, so that a thread about to wait sees it or is woken.
                const std::lock_guard<std::mutex> lock(mutex);
                slotDone.notify_all();
#endif
            }
        }
    }

    // Helps with the oldest slot until it is done, and takes it.
    void FinishOldest() {
        const std::size_t oldest = taken % kSlots;
        CalculateShare(oldest, 0);
#if TOVALIX_BATCH_THREADS
        if (!slots[oldest].Done()) {
            std::unique_lock<std::mutex> lock(mutex);
            slotDone.wait(lock, [&] { return slots[oldest].Done(); });
        }
#endif
        TakeDone();
    }

    void TakeDone() {
        while (taken < handedOver) {
            Slot& slot = slots[taken % kSlots];
            if (!slot.Done())
                return;
            slot.nextToCalculate.store(kNotHandedOver, std::memory_order_relaxed);
            take(taken % kSlots);
            ++taken;
        }
    }

#if TOVALIX_BATCH_THREADS
    void StartOrWakeWorkers() {
        if (workerCount == 0)
            return;
        {
            const std::lock_guard<std::mutex> lock(mutex);
            ++generation;
        }
        if (workers.empty()) {
            // The engine sets the floating-point setting it needs on whatever thread runs it.
            for (std::size_t i = 0; i < workerCount; ++i)
                workers.emplace_back([this, i] { WorkerLoop(i + 1); });
        } else {
            workAvailable.notify_all();
        }
    }

    // A worker: whenever slots are handed over, calculates claims of them, oldest first.
    void WorkerLoop(std::size_t thread) {
        std::uint64_t seen = 0;
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(mutex);
                workAvailable.wait(lock, [&] { return stopping || generation != seen; });
                if (stopping)
                    return;
                seen = generation;
            }
            // The oldest slot with rows left first, as it is the next to be taken.
            for (;;) {
                std::size_t oldest = kSlots;
                for (std::size_t i = 0; i < kSlots; ++i) {
                    const Slot& slot = slots[i];
                    if (slot.nextToCalculate.load(std::memory_order_acquire) <
                            slot.count.load(std::memory_order_relaxed) &&
                        (oldest == kSlots || slot.sequence.load(std::memory_order_relaxed) <
                                                 slots[oldest].sequence.load(std::memory_order_relaxed)))
                        oldest = i;
                }
                if (oldest == kSlots)
                    break;
                CalculateShare(oldest, thread);
            }
        }
    }

    void Stop() {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        workAvailable.notify_all();
        for (std::thread& worker : workers)
            worker.join();
        workers.clear();
    }
#else
    void StartOrWakeWorkers() {}
    void Stop() {}
#endif
};

WorkerRing::WorkerRing(std::size_t workers, std::size_t claimRows, CalculateFn calculate, TakeFn take)
    : state_(std::make_unique<State>(workers, std::max<std::size_t>(claimRows, 1), std::move(calculate),
                                     std::move(take))) {}

WorkerRing::~WorkerRing() { Stop(); }

std::size_t WorkerRing::WorkerCount(bool threaded, unsigned requested) {
#if TOVALIX_BATCH_THREADS
    if (!threaded)
        return 0;
    if (requested > 0)
        return requested;
    const unsigned cores = std::thread::hardware_concurrency();
    return cores > 2 ? cores - 1 : 1;
#else
    (void)threaded;
    (void)requested;
    return 0;
#endif
}

bool WorkerRing::ThreadsBuiltIn() { return TOVALIX_BATCH_THREADS != 0; }

std::size_t WorkerRing::Workers() const { return state_->workerCount; }

std::size_t WorkerRing::Filling() const { return state_->handedOver % kSlots; }

void WorkerRing::HandOver(std::size_t rows, bool finishAll) {
    State& s = *state_;
    if (rows > 0) {
        Slot& slot = s.slots[s.handedOver % kSlots];
        slot.calculated.store(0, std::memory_order_relaxed);
        slot.count.store(rows, std::memory_order_relaxed);
        slot.sequence.store(s.handedOver, std::memory_order_relaxed);
        slot.nextToCalculate.store(0, std::memory_order_release);
        ++s.handedOver;
        s.StartOrWakeWorkers();
        if (finishAll)
            FinishAll();
        else if (s.handedOver - s.taken == kSlots)
            s.FinishOldest();
    }
    s.TakeDone();
}

void WorkerRing::FinishAll() {
    while (state_->taken < state_->handedOver)
        state_->FinishOldest();
}

void WorkerRing::Stop() { state_->Stop(); }

}  // namespace tovalix::table
