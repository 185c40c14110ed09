// Blocks of work handed over in order, each done whole by one thread, and taken back in the order
// they were handed over: the CSV run's pipeline, where a block is a piece of the table that the
// thread doing it decodes, reads, calculates and formats, and the calling thread only fills blocks
// with the input's bytes and writes the finished ones out.
//
// The calling thread fills a free slot and hands it over; the workers, which live as long as the
// ring, each take the oldest block not yet taken up. The calling thread takes the oldest block
// once it is done; while it waits for one (every slot is in use, or the input has ended), it does
// the oldest block nobody has taken up. So the slots are all that is ever held, a worker held up
// (the machine is shared) holds up only its own block, and with no workers (a build without
// threads, or none asked for) the calling thread does each block itself.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

namespace tovalix::table {

class BlockRing {
public:
    // Does the block in `slot` on thread number `thread`: 0 is the calling thread, 1 to Workers()
    // the workers. Called once for each block handed over (not after Stop); never throws.
    using WorkFn = std::function<void(std::size_t slot, std::size_t thread)>;

    // `workers` as WorkerRing::WorkerCount gives them; `slots` at least 1.
    BlockRing(std::size_t workers, std::size_t slots, WorkFn work);
    // Stops and joins the workers.
    ~BlockRing();
    BlockRing(const BlockRing&) = delete;
    BlockRing& operator=(const BlockRing&) = delete;

    std::size_t Workers() const;
    std::size_t Slots() const;
    // Whether a slot is free, and the one the calling thread fills next.
    bool CanFill() const;
    std::size_t Filling() const;
    // Hands the filled slot over (CanFill must be true).
    void HandOver();
    // Whether a block handed over has not been taken yet.
    bool Pending() const;
    // The slot of the oldest block handed over (Pending must be true), once it is done: without
    // `wait`, only when it already is (else Slots()); with it, after doing blocks nobody has
    // taken up until it is. Slots() after Stop.
    std::size_t Oldest(bool wait);
    // The oldest block is taken: its slot is free again.
    void Release();
    // Joins the workers; no block is begun after this.
    void Stop();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace tovalix::table
