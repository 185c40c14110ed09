// The plain table's run in blocks: the start looked at (the encoding, the header), then blocks
// of whole records read, done on the ring's threads and written out in input order.
#include "BlockRun.h"

#include "BatchOutput.h"
#include "BlockRing.h"
#include "CliMessages.h"
#include "CsvReader.h"
#include "CsvWriter.h"
#include "Encoding.h"
#include "RecordEnds.h"
#include "RowFormatter.h"
#include "WorkerRing.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace tovalix::batch {

// ---- the input read ahead

std::size_t PeekedInput::Peek(std::size_t size) {
    const std::size_t before = peeked_.size();
    peeked_.resize(before + size);
    const std::size_t count = ended_ ? 0 : input_.Read(peeked_.data() + before, size);
    peeked_.resize(before + count);
    if (count < size)
        ended_ = true;
    return count;
}

std::size_t PeekedInput::Read(char* buffer, std::size_t size) {
    std::size_t count = std::min(size, peeked_.size() - at_);
    if (count > 0)
        std::memcpy(buffer, peeked_.data() + at_, count);
    at_ += count;
    if (at_ == peeked_.size() && !peeked_.empty()) {
        std::string().swap(peeked_);  // read: no longer held
        at_ = 0;
    }
    if (count < size && !ended_) {
        const std::size_t more = input_.Read(buffer + count, size - count);
        if (more < size - count)
            ended_ = true;
        count += more;
    }
    if (count < size)
        cameShort_ = true;
    return count;
}

bool PeekedInput::Rewind() {
    std::string().swap(peeked_);
    at_ = 0;
    ended_ = cameShort_ = false;
    return input_.Rewind();
}

namespace {

// The first record (the header, or in pipe mode the first row) must end within this much of the
// input; a longer one is left to the one reading.
constexpr std::size_t kFirstRecordLimit = 4 * kReadChunkSize;
// Read past a block's target at first, for the record that ends it; a long record reads on in
// steps that grow up to the largest.
constexpr std::size_t kLookahead = 4096;
constexpr std::size_t kLargestRead = 1024 * 1024;
// A big block's rows go to the writer, which encodes them, this much at a time.
constexpr std::size_t kBigBlockPiece = 256 * 1024;
// The input's bytes held in blocks at once, at most (beyond one block): long records make few
// blocks of them. A thread's decoded text that grew past what blocks of this size need is given
// back after its block.
constexpr std::size_t kHeldBytes = 4 * 1024 * 1024;
constexpr std::size_t kKeptBlockSize = 64 * 1024;

// Blocks held at once: three for each thread, so that a thread finishing a block finds another
// while the oldest (held up, say, by another program on its core) is still being done; on a
// machine of more than 16 cores no more than 48, or one for each thread and one more, so that
// memory grows slower than the cores. Without workers, only the one being done.
std::size_t SlotsFor(std::size_t workers) {
    if (workers == 0)
        return 1;
    const std::size_t threads = workers + 1;
    return std::min(3 * threads, std::max<std::size_t>(threads + 1, 48));
}

// What ended the input within a block.
enum class BlockStop { None, UnterminatedQuote, UndecodableByte, ReadError };

// A record that ends with a lone CR is complete for the one reading only once it has read the
// character after it (that character could make it a CR LF): where it cannot (an unreadable
// character, or a read error before the whole character), the record is not taken, and a block
// must not end after it. Whether the character at the start of `rest` is read, from as many of
// its bytes as are there; `inputEnded` (with `readFailed` when by a read error) when the input
// has no more.
enum class NextCharacter { Read, NotRead, NeedMoreBytes };
NextCharacter ReadsNextCharacter(std::string_view rest, bool inputEnded, bool readFailed, InputDecoder& decoder,
                                 std::string& scratch) {
    constexpr std::size_t kLongestCharacter = 4;
    if (!rest.empty() && static_cast<unsigned char>(rest[0]) < 0x80)
        return NextCharacter::Read;  // ASCII: a character of either encoding, copied as it is
    if (rest.size() < kLongestCharacter && !inputEnded)
        return NextCharacter::NeedMoreBytes;
    const std::string_view window = rest.substr(0, kLongestCharacter);
    bool readable = false;
    const bool inputEndsThere = inputEnded && !readFailed && rest.size() <= kLongestCharacter;
    return decoder.DecodePiece(window, 1, inputEndsThere, scratch, readable).empty() ? NextCharacter::NotRead
                                                                                      : NextCharacter::Read;
}

// A block's buffers, kept from one block to the next: those of blocks written wait in a pool
// for the next block filled, so that only as many exist as blocks are held at once (few when the
// records are long), however many slots the ring has.
struct BlockBuffers {
    RowBuffer raw;
    RowBuffer out;
    std::string encoded;
};

struct Block {
    // Filled by the calling thread: whole records of the input, starting on `firstLine`.
    RowBuffer raw;
    std::uint64_t firstLine = 1;
    bool last = false;      // the input ends with it
    bool cutShort = false;  // and a read error ended it: only its records before that count
    bool big = false;       // larger than bigBlockBytes: done with nothing else held
    std::size_t held = 0;   // its bytes, counted among those held
    // Done by the thread that takes it up: its rows (UTF-8), and the same in the output's
    // encoding when that is another (except for a big block, which the writer encodes).
    RowBuffer out;
    std::string encoded;
    std::size_t rows = 0;
    BlockStop stop = BlockStop::None;
    std::uint64_t stopLine = 0;
    unsigned char badByte = 0;

    void TakeBuffers(BlockBuffers&& buffers) {
        raw = std::move(buffers.raw);
        out = std::move(buffers.out);
        encoded = std::move(buffers.encoded);
    }
    BlockBuffers GiveBuffers() { return {std::move(raw), std::move(out), std::move(encoded)}; }
};

// What a thread needs for the blocks it does, made by the thread itself on its first block.
struct ThreadTools {
    ThreadTools(TextEncoding input, const OutputFormat& output, const ColumnMap& columns, const RowOptions& options)
        : decoder(input), formatter(columns, options, output.lineEnd) {
        if (output.encoding != TextEncoding::Utf8)
            encoder = std::make_unique<OutputEncoder>(output.encoding);
    }
    InputDecoder decoder;
    std::string decoded;  // a block's text, when the input is not UTF-8
    RowFormatter formatter;
    std::unique_ptr<OutputEncoder> encoder;  // when the output is not UTF-8
};

class BlockRun {
public:
    BlockRun(PeekedInput& input, ByteSink& output, ByteSink& diagnostics, const BatchSettings& settings,
             const BlockOptions& options, TextEncoding encoding, const ColumnMap& columns,
             const OutputFormat& format, std::uint64_t firstLine)
        : input_(input), diagnostics_(diagnostics), settings_(settings), options_(options),
          encoding_(encoding), columns_(columns), format_(format),
          writer_(output, format.encoding, format.lineEnd, format.byteOrderMark), nextLine_(firstLine),
          workers_(WorkerRing::WorkerCount(settings.useWorkerThread, settings.workerThreads)),
          tools_(workers_ + 1), blocks_(SlotsFor(workers_)),
          ring_(workers_, blocks_.size(), [this](std::size_t slot, std::size_t thread) { Do(blocks_[slot], thread); }) {}

    // The workers use the blocks and the tools: they are joined before any of them goes.
    ~BlockRun() { ring_.Stop(); }

    void WriteHeader(const CsvRecord& header, bool byteOrderMark) {
        WriteHeaderRow(writer_, header, columns_, false, settings_.equations);
        diagnostics_.Write(MappingLine(settings_.inputName, encoding_, byteOrderMark, header, columns_));
    }

    int Run() {
        while (!stopped_) {
            TakeDone(false);
            if (stopped_)
                break;
            if (moreInput_ && ring_.CanFill()) {
                FillAndHandOver();
                continue;
            }
            if (!ring_.Pending())
                break;
            TakeDone(true);
        }
        if (stopped_)
            return Stop();
        ReportProgress();
        if (!writer_.Flush())
            return Stop();
        if (settings_.courseSummary != nullptr) {
            Fail(std::string(kCourseSummaryWithoutVisitsMessage));
            return Stop();
        }
        return 0;
    }

private:
    // ---- the calling thread: reading

    // Fills the next slot with the input's next block and hands it over; a big block is done and
    // written before anything else is read.
    void FillAndHandOver() {
        Block& block = blocks_[ring_.Filling()];
        Fill(block);
        if (stopped_)
            return;
        if (block.raw.View().empty() && !block.cutShort) {
            moreInput_ = false;  // the input ended where the last block did
            return;
        }
        block.big = block.raw.View().size() > options_.bigBlockBytes;
        if (block.big) {
            MakeRoomForBigBlock();
            if (stopped_)
                return;  // a block before it ended the run
        }
        // Long records: blocks are written before more of them are held.
        const std::size_t bytes = block.raw.View().size();
        while (ring_.Pending() && heldBytes_ + bytes > kHeldBytes && !stopped_)
            TakeDone(true);
        if (stopped_)
            return;
        heldBytes_ += bytes;
        block.held = bytes;
        ring_.HandOver();
        if (block.big)
            TakeAll();
    }

    // The input's bytes up to the first record end `blockBytes` into the block or later (all of
    // them at the end of the input); what was read beyond it waits for the next block.
    void Fill(Block& block) {
        if (!spare_.empty()) {
            block.TakeBuffers(std::move(spare_.back()));
            spare_.pop_back();
        }
        block.raw.Clear();
        if (!carry_.empty()) {
            char* const at = block.raw.Reserve(carry_.size());
            std::memcpy(at, carry_.data(), carry_.size());
            block.raw.Commit(at + carry_.size());
            carry_.clear();
        }
        finder_.Start();
        bool roomMade = false;
        std::size_t from = options_.blockBytes;
        std::size_t cut = RecordEndFinder::kNotYet;
        for (;;) {
            cut = finder_.Find(block.raw.View(), from);
            if (cut != RecordEndFinder::kNotYet) {
                const std::string_view bytes = block.raw.View();
                if (bytes[cut - 1] != '\r')
                    break;
                const NextCharacter next =
                    ReadsNextCharacter(bytes.substr(cut), inputEnded_, readFailed_, lookDecoder_, lookScratch_);
                if (next == NextCharacter::Read)
                    break;
                if (next == NextCharacter::NotRead) {
                    from = cut;  // the input stops there: the block goes on to it
                    continue;
                }
            }
            const std::size_t have = block.raw.View().size();
            if (inputEnded_) {
                cut = have;
                break;
            }
            if (have > options_.bigBlockBytes && !roomMade) {
                // A huge record: the blocks held so far are written and their memory given back
                // before it grows further.
                MakeRoomForBigBlock();
                roomMade = true;
                if (stopped_)
                    return;
            }
            const std::size_t want = have < options_.blockBytes ? options_.blockBytes - have + kLookahead
                                                                : std::clamp(have, kLookahead, kLargestRead);
            char* const at = block.raw.Reserve(want);
            const std::size_t count = input_.Read(at, want);
            block.raw.Commit(at + count);
            if (count < want) {
                inputEnded_ = true;
                readFailed_ = input_.Failed();
            }
        }
        const std::string_view bytes = block.raw.View();
        carry_.assign(bytes.substr(cut));
        block.raw.Truncate(cut);
        block.firstLine = nextLine_;
        nextLine_ += CountLineEnds(bytes.substr(0, cut));
        block.last = inputEnded_ && carry_.empty();
        block.cutShort = block.last && readFailed_;
        if (block.last)
            moreInput_ = false;
    }

    // Writes every block handed over and gives back the memory of their buffers.
    void MakeRoomForBigBlock() {
        TakeAll();
        std::vector<BlockBuffers>().swap(spare_);
    }

    // ---- the calling thread: writing

    // Writes out the oldest blocks that are done; with `wait`, at least the oldest, doing blocks
    // nobody has taken up while it is not done.
    void TakeDone(bool wait) {
        while (!stopped_ && ring_.Pending()) {
            const std::size_t slot = ring_.Oldest(wait);
            if (slot == ring_.Slots())
                return;
            Take(blocks_[slot]);
            ring_.Release();
            wait = false;
        }
    }

    void TakeAll() {
        while (!stopped_ && ring_.Pending())
            TakeDone(true);
    }

    void Take(Block& block) {
        const std::string_view rows = block.out.View();
        if (format_.encoding == TextEncoding::Utf8) {
            writer_.EncodedRows(rows);
        } else if (!block.big) {
            writer_.EncodedRows(block.encoded);
        } else {
            // Encoded by the writer a piece at a time (it completes a character cut between two).
            for (std::size_t at = 0; at < rows.size(); at += kBigBlockPiece)
                writer_.Rows(rows.substr(at, kBigBlockPiece));
        }
        if (block.rows > 0) {
            rowsDone_ += block.rows;
            ReportProgress();
        }
        switch (block.stop) {
        case BlockStop::None: break;
        case BlockStop::UnterminatedQuote: Fail(UnterminatedQuoteMessage(block.stopLine)); break;
        case BlockStop::UndecodableByte:
            Fail(UndecodableByteMessage(block.stopLine, EncodingName(encoding_), block.badByte,
                                        settings_.inputEncoding == InputEncodingChoice::Detect));
            break;
        case BlockStop::ReadError: Fail(ReadErrorMessage(block.stopLine)); break;
        }
        if (writer_.Failed())
            stopped_ = true;
        heldBytes_ -= block.held;
        if (block.big)
            block.GiveBuffers();  // a huge record's: given back
        else
            spare_.push_back(block.GiveBuffers());
    }

    void ReportProgress() const {
        if (settings_.onProgress)
            settings_.onProgress(rowsDone_);
    }

    void Fail(std::string message) {
        if (failure_.empty())
            failure_ = std::move(message);
        stopped_ = true;
    }

    // The rows written so far stay; says why the run ends early.
    int Stop() {
        ring_.Stop();
        if (!writer_.Failed())
            writer_.Flush();
        ReportProgress();
        std::string message(kProgramPrefix);
        if (writer_.Failed())
            message += WriteFailureMessage(writer_);
        else
            message += settings_.inputName + ": " + failure_;
        message += '\n';
        diagnostics_.Write(message);
        diagnostics_.Flush();
        return 1;
    }

    // ---- any thread: a block done

    ThreadTools& Tools(std::size_t thread) {
        std::unique_ptr<ThreadTools>& tools = tools_[thread];
        if (!tools)
            tools = std::make_unique<ThreadTools>(
                encoding_, format_, columns_,
                RowOptions{settings_.decimalSeparator, settings_.equations, settings_.creatinineUnit});
        return *tools;
    }

    // Decodes the block, reads its records and writes their output rows: the records one reader
    // of the whole input gives, as the block starts with a record on its first line. It ends
    // where that reader would stop: at an unterminated quote (the input's last record), an
    // unreadable byte, or the end of what was read before a read error.
    void Do(Block& block, std::size_t thread) {
        ThreadTools& tools = Tools(thread);
        const bool inputEnds = block.last && !block.cutShort;
        bool readable = true;
        const std::string_view text =
            tools.decoder.DecodePiece(block.raw.View(), block.firstLine, inputEnds, tools.decoded, readable);
        if (block.big && encoding_ != TextEncoding::Utf8)
            block.raw.Trim(0);  // decoded: only the text is read from here on
        block.out.Clear();
        block.rows = 0;
        block.stop = BlockStop::None;
        CsvReader reader(block.firstLine);
        reader.Feed(text);
        for (;;) {
            const CsvReader::Step step = reader.Next();
            if (step == CsvReader::Step::NeedInput) {
                // The block ends where a record does; short of that, only the records before.
                if (!readable || block.cutShort)
                    break;
                reader.EndInput();
                continue;
            }
            if (step == CsvReader::Step::End)
                break;
            const CsvRecord& record = reader.Record();
            if (record.Quotes() == QuoteUse::Unterminated) {
                block.stop = BlockStop::UnterminatedQuote;
                block.stopLine = record.Line();
                break;
            }
            tools.formatter.Append(record.View(), block.out);
            ++block.rows;
        }
        if (block.stop == BlockStop::None && !readable) {
            block.stop = BlockStop::UndecodableByte;
            block.stopLine = tools.decoder.BadLine();
            block.badByte = tools.decoder.BadByte();
        } else if (block.stop == BlockStop::None && block.cutShort) {
            block.stop = BlockStop::ReadError;
            block.stopLine = reader.CurrentLine();
        }
        if (tools.encoder && !block.big) {
            // Code page 932 takes no more bytes than UTF-8 for any character ("?" for one it lacks).
            block.encoded.clear();
            block.encoded.reserve(block.out.View().size());
            tools.encoder->Append(block.out.View(), true, block.encoded);
        }
        if (tools.decoded.capacity() > 4 * std::max(options_.blockBytes, kKeptBlockSize))
            std::string().swap(tools.decoded);  // a long record's: given back
    }

    PeekedInput& input_;
    ByteSink& diagnostics_;
    const BatchSettings& settings_;
    const BlockOptions& options_;
    const TextEncoding encoding_;
    const ColumnMap columns_;
    const OutputFormat format_;
    CsvWriter writer_;
    // Reading.
    RecordEndFinder finder_;
    InputDecoder lookDecoder_{encoding_};  // for the character after a lone CR
    std::string lookScratch_;
    std::string carry_;  // read beyond the last block's end
    std::uint64_t nextLine_;
    bool moreInput_ = true;
    bool inputEnded_ = false;
    bool readFailed_ = false;
    std::size_t heldBytes_ = 0;  // the input's bytes in blocks handed over and not yet written
    std::vector<BlockBuffers> spare_;  // the buffers of blocks written
    // Writing.
    std::size_t rowsDone_ = 0;
    bool stopped_ = false;
    std::string failure_;
    // The threads and the blocks they do.
    const std::size_t workers_;
    std::vector<std::unique_ptr<ThreadTools>> tools_;
    std::vector<Block> blocks_;
    BlockRing ring_;
};

}  // namespace

std::optional<int> RunInBlocks(PeekedInput& input, ByteSink& output, ByteSink& diagnostics,
                               const BatchSettings& settings, const std::optional<ColumnMap>& headerless,
                               const BlockOptions& options) {
    // The first chunk decides the encoding, as it does for the one reading.
    if (input.Peek(kReadChunkSize) == 0 || input.PeekFailed())
        return std::nullopt;
    Detection detection;
    const std::optional<TextEncoding> encoding =
        InputEncodingOf(settings, input.Peeked(), input.PeekEnded(), detection);
    if (!encoding || input.Peeked().size() < kUtf8ByteOrderMark.size())
        return std::nullopt;
    InputDecoder decoder(*encoding);
    if (!decoder.Available() ||
        (*encoding == TextEncoding::Cp932 && !Cp932RefusesLineEndsQuotesAndCommasAsSecondBytes()))
        return std::nullopt;

    // The first record, found and read as a block of its own.
    const std::size_t begin = input.Peeked().starts_with(kUtf8ByteOrderMark) ? kUtf8ByteOrderMark.size() : 0;
    RecordEndFinder finder;
    finder.Start();
    std::size_t end = RecordEndFinder::kNotYet;
    while ((end = finder.Find(input.Peeked().substr(begin), 0)) == RecordEndFinder::kNotYet) {
        if (input.PeekEnded()) {
            end = input.Peeked().size() - begin;
            break;
        }
        if (input.Peeked().size() >= kFirstRecordLimit)
            return std::nullopt;
        input.Peek(kReadChunkSize);
        if (input.PeekFailed())
            return std::nullopt;
    }
    end += begin;
    std::string text;
    if (input.Peeked()[end - 1] == '\r' && end < input.Peeked().size()) {
        // Unless the character after it is read, the one reading says why the run stops there.
        InputDecoder look(*encoding);
        NextCharacter next;
        while ((next = ReadsNextCharacter(input.Peeked().substr(end), input.PeekEnded(), input.PeekFailed(), look,
                                          text)) == NextCharacter::NeedMoreBytes)
            input.Peek(kReadChunkSize);
        if (next == NextCharacter::NotRead)
            return std::nullopt;
        text.clear();
    }
    if (!decoder.Decode(input.Peeked().substr(0, end), text, true))
        return std::nullopt;
    CsvReader reader;
    reader.Feed(text);
    CsvReader::Step step = reader.Next();
    if (step == CsvReader::Step::NeedInput) {
        reader.EndInput();
        step = reader.Next();
    }
    if (step != CsvReader::Step::Record)
        return std::nullopt;
    const CsvRecord& first = reader.Record();
    if (first.Quotes() == QuoteUse::Unterminated)
        return std::nullopt;

    ColumnMap columns;
    if (headerless) {
        columns = *headerless;
    } else {
        const HeaderMapping mapping = MapCsvHeader(first);
        if (!mapping.problem.empty() || IsVisitTable(mapping.columns))
            return std::nullopt;
        columns = mapping.columns;
    }
    const OutputFormat format =
        ResolveOutput(settings, {*encoding, decoder.ByteOrderMark(), InputLineEnd(first)});
    if (!OutputEncoder(format.encoding).Available())
        return std::nullopt;

    // The blocks start with the first row: after the header, or in pipe mode with the first record.
    const std::size_t blocksBegin = headerless ? begin : end;
    input.ReadFrom(blocksBegin);
    BlockRun run(input, output, diagnostics, settings, options, *encoding, columns, format,
                 1 + CountLineEnds(input.Peeked().substr(begin, blocksBegin - begin)));
    if (!headerless)
        run.WriteHeader(first, decoder.ByteOrderMark());
    return run.Run();
}

}  // namespace tovalix::batch
