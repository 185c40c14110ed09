// Rows calculated in batches by worker threads beside the calling thread, and handed back in the
// order they were given: the pipeline of the CSV run and of the table entry point.
//
// The calling thread fills a slot of the ring with rows and hands it over; the workers, which live
// as long as the ring, calculate claims of rows of the oldest slot that has any left; the calling
// thread takes finished slots in order (writes them out) and, when every slot is taken, helps with
// the oldest and then takes it. So a ring of kSlots batches is all that is ever held, and a worker
// that is held up (the machine is shared) only holds up its own claim of rows. With no workers (a
// build without threads, or none asked for) the calling thread calculates each batch when the ring
// is full and at the end.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

namespace tovalix::table {

class WorkerRing {
public:
    static constexpr std::size_t kSlots = 4;

    // Calculates rows [begin, end) of `slot` on thread number `thread`: 0 is the calling thread,
    // 1 to Workers() the workers. Called at most once for each row; never throws.
    using CalculateFn =
        std::function<void(std::size_t slot, std::size_t begin, std::size_t end, std::size_t thread)>;
    // Takes a slot whose rows are all calculated, on the calling thread, in the order the slots
    // were handed over. The slot is filled again after this returns.
    using TakeFn = std::function<void(std::size_t slot)>;

    // `workers` as Workers() gives them; `claimRows` rows are calculated at a time.
    WorkerRing(std::size_t workers, std::size_t claimRows, CalculateFn calculate, TakeFn take);
    // Stops and joins the workers.
    ~WorkerRing();
    WorkerRing(const WorkerRing&) = delete;
    WorkerRing& operator=(const WorkerRing&) = delete;

    // How many workers a run uses: `requested` when it is not 0, else one fewer than the cores
    // (the calling thread helps whenever it would otherwise wait), at least one; 0 when the build
    // has no threads or `threaded` is false.
    static std::size_t WorkerCount(bool threaded, unsigned requested);
    // Whether this build can calculate on more than one thread.
    static bool ThreadsBuiltIn();

    std::size_t Workers() const;
    // The slot the calling thread fills next.
    std::size_t Filling() const;
    // Hands the filled slot over with `rows` rows (none: nothing happens), then takes every slot
    // that is done. When every slot is handed over, or `finishAll`, first finishes and takes the
    // oldest (all of them).
    void HandOver(std::size_t rows, bool finishAll = false);
    // Finishes and takes every slot handed over.
    void FinishAll();
    // Joins the workers; the functions are not called after this.
    void Stop();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace tovalix::table
