// The CSV run of a plain table (not a table of visits) in blocks, on every core: the calling
// thread reads the input into blocks cut where records end (RecordEnds.h) and writes the
// finished blocks out in order; each block is decoded, read into records, calculated, formatted
// and encoded for the output by one thread (BlockRing.h). The output is byte for byte that of
// the one reading BatchRunner.cpp has (which still takes tables of visits, and any table whose
// start stops the run or is too long to look at first).
#pragma once

#include "BatchRunner.h"
#include "Columns.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tovalix::batch {

// How the run cuts a plain table into blocks (the tests cut small ones, to cut a table everywhere).
struct BlockOptions {
    // False: the one reading takes every table, as it does tables of visits.
    bool blocks = true;
    // A block ends at the first record end this many bytes into it or later.
    std::size_t blockBytes = 64 * 1024;
    // A block larger than this (a huge record) is done with no other block held beside it.
    std::size_t bigBlockBytes = 1024 * 1024;
};

// RunBatch (BatchRunner.h) with the blocks cut as `options` say.
int RunBatch(ByteSource& input, ByteSink& output, ByteSink& diagnostics, const BatchSettings& settings,
             const BlockOptions& options);

// The input, with its start read ahead to find out which reading takes the table: whichever does
// reads it again from there, the bytes read ahead first (then released), then the rest.
class PeekedInput final : public ByteSource {
public:
    explicit PeekedInput(ByteSource& input) : input_(input) {}

    // Reads `size` more bytes ahead (fewer at the end or on a read error); returns how many.
    std::size_t Peek(std::size_t size);
    std::string_view Peeked() const { return peeked_; }
    // Whether the input ended (or failed) while reading ahead.
    bool PeekEnded() const { return ended_; }
    bool PeekFailed() const { return ended_ && input_.Failed(); }
    // Reading starts at `offset` of the bytes read ahead.
    void ReadFrom(std::size_t offset) { at_ = offset; }

    std::size_t Read(char* buffer, std::size_t size) override;
    // As the input's, once a reading has come up short of what it asked for.
    bool Failed() const override { return cameShort_ && input_.Failed(); }
    bool CanRewind() const override { return input_.CanRewind(); }
    bool Rewind() override;

private:
    ByteSource& input_;
    std::string peeked_;
    std::size_t at_ = 0;
    bool ended_ = false;
    bool cameShort_ = false;
};

// Runs a plain table in blocks and returns the exit code; or returns nothing, having written
// nothing, when the one reading must take it: a table of visits, or a start that is empty, has
// no known encoding or converter, or whose header (in pipe mode, first row) cannot be used,
// cannot be read or is not found in the first few chunks; and code page 932 where the converter
// reads a lead byte and a line end, quote or comma after it as a character (RecordEnds.h).
std::optional<int> RunInBlocks(PeekedInput& input, ByteSink& output, ByteSink& diagnostics,
                               const BatchSettings& settings, const std::optional<ColumnMap>& headerless,
                               const BlockOptions& options);

}  // namespace tovalix::batch
