// Fuzz target: the batch tool's streaming CSV reader.
//
// Input: the CSV bytes. The reader must give the same records however the bytes are cut into
// chunks (line ends included), and the records written back with every field quoted, or by the
// batch tool's CsvWriter (which quotes only what needs it), must read back as the same fields.
// Cut into blocks where RecordEndFinder says records end, each block read on its own from its
// first line (as the batch run reads a table on several threads) must give the same records too,
// and so must the blocks of the input's first bytes, as when a read error ends the input there.
//
// Each input is read several ways, so the storage is kept from one input to the next: the
// chunks' buffer, the records read, the texts written back and the writers.
#include "FuzzCheck.h"
#include "FuzzInput.h"

#include "CsvReader.h"
#include "CsvWriter.h"
#include "RecordEnds.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#if defined(__has_include)
#if __has_include(<sanitizer/asan_interface.h>)
#include <sanitizer/asan_interface.h>
#endif
#endif
#ifndef ASAN_POISON_MEMORY_REGION
#define ASAN_POISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#endif

using namespace tovalix::csv;
using namespace tovalix::fuzz;

namespace {

// Byte by byte, the slowest way, only for inputs shorter than this; longer ones are still cut
// into pieces of one to seven bytes.
constexpr std::size_t kBytewiseBelow = 256;

// The records of one reading, flat: every field's bytes one after the other, where each field
// ends, and each record's line, fields and quoting.
struct ReadRecords {
    struct Record {
        std::uint64_t line;
        std::size_t firstField;
        std::size_t fieldCount;
        QuoteUse quotes;
        bool emptyLine;
        RecordEnd end;
        friend bool operator==(const Record&, const Record&) = default;
    };
    std::string bytes;
    std::vector<std::size_t> fieldEnds;
    std::vector<Record> records;

    void Clear() {
        bytes.clear();
        fieldEnds.clear();
        records.clear();
    }
    std::size_t size() const { return records.size(); }
    const Record& operator[](std::size_t i) const { return records[i]; }
    std::string_view Field(const Record& r, std::size_t k) const {
        const std::size_t field = r.firstField + k;
        const std::size_t begin = field == 0 ? 0 : fieldEnds[field - 1];
        return std::string_view(bytes).substr(begin, fieldEnds[field] - begin);
    }
    bool SameFields(const Record& r, const ReadRecords& other, const Record& o) const {
        if (r.fieldCount != o.fieldCount)
            return false;
        for (std::size_t k = 0; k < r.fieldCount; ++k)
            if (Field(r, k) != other.Field(o, k))
                return false;
        return true;
    }
    friend bool operator==(const ReadRecords&, const ReadRecords&) = default;
};

// The chunks a reading is fed, each at a place of its own in one buffer that every reading
// reuses. Once the reader has asked for the next chunk, the last one is poisoned for
// AddressSanitizer: a reader that kept a pointer into an old chunk, or read past a chunk's end,
// reads poisoned memory and is stopped, as it would be after a free.
class ChunkBuffer {
public:
    // Room for `inputSize` bytes cut into up to `chunks` chunks, each starting a shadow granule.
    void Start(std::size_t inputSize, std::size_t chunks) {
        const std::size_t need = inputSize + kGranule * (chunks + 1);
        if (need > capacity_) {
            if (data_)
                ASAN_UNPOISON_MEMORY_REGION(data_.get(), capacity_);
            capacity_ = std::max(need, 2 * capacity_);
            data_.reset(new char[capacity_]);
        }
        ASAN_POISON_MEMORY_REGION(data_.get(), capacity_);
        next_ = 0;
    }
    std::string_view Place(std::string_view chunk) {
        char* const at = data_.get() + next_;
        ASAN_UNPOISON_MEMORY_REGION(at, chunk.size());
        std::memcpy(at, chunk.data(), chunk.size());
        next_ += (chunk.size() + kGranule - 1) / kGranule * kGranule;
        return {at, chunk.size()};
    }
    void Retire(std::string_view chunk) { ASAN_POISON_MEMORY_REGION(chunk.data(), chunk.size()); }

private:
    static constexpr std::size_t kGranule = 8;
    std::unique_ptr<char[]> data_;
    std::size_t capacity_ = 0;
    std::size_t next_ = 0;
};

ChunkBuffer chunkBuffer;

// Reads `input` into `records`, fed in chunks of the sizes `nextChunk` gives (0 means the rest at
// once); `chunks` is at most how many that makes.
template <typename ChunkSizes>
void ReadAll(std::string_view input, std::size_t chunks, ChunkSizes nextChunk, ReadRecords& records) {
    records.Clear();
    CsvReader reader;
    auto take = [&] {
        CsvReader::Step step;
        while ((step = reader.Next()) == CsvReader::Step::Record) {
            const CsvRecord& r = reader.Record();
            FUZZ_CHECK(r.FieldCount() >= 1, "a record without fields");
            records.records.push_back({r.Line(), records.fieldEnds.size(), r.FieldCount(), r.Quotes(),
                                       r.IsEmptyLine(), r.End()});
            for (std::size_t i = 0; i < r.FieldCount(); ++i) {
                records.bytes.append(r.Field(i));
                records.fieldEnds.push_back(records.bytes.size());
            }
            if (r.IsEmptyLine())
                FUZZ_CHECK(r.FieldCount() == 1 && r.Field(0).empty(), "an empty line with data");
        }
        return step;
    };
    chunkBuffer.Start(input.size(), chunks);
    for (std::size_t at = 0; at < input.size();) {
        std::size_t size = nextChunk();
        size = size == 0 ? input.size() - at : std::min(size, input.size() - at);
        const std::string_view chunk = chunkBuffer.Place(input.substr(at, size));
        reader.Feed(chunk);
        FUZZ_CHECK(take() == CsvReader::Step::NeedInput, "the reader ended before its input");
        chunkBuffer.Retire(chunk);
        at += size;
    }
    reader.EndInput();
    FUZZ_CHECK(take() == CsvReader::Step::End, "no end after EndInput");
    FUZZ_CHECK(reader.Next() == CsvReader::Step::End, "the end did not last");
    // Every byte of data comes from the input; nothing is invented or repeated.
    FUZZ_CHECK(records.bytes.size() <= input.size(), "more field bytes than input bytes");
}

void ReadWhole(std::string_view input, ReadRecords& records) {
    ReadAll(input, 1, [] { return std::size_t{0}; }, records);
}

// Appends every record the reader gives until it asks for input or ends.
CsvReader::Step TakeInto(CsvReader& reader, ReadRecords& records) {
    CsvReader::Step step;
    while ((step = reader.Next()) == CsvReader::Step::Record) {
        const CsvRecord& r = reader.Record();
        records.records.push_back({r.Line(), records.fieldEnds.size(), r.FieldCount(), r.Quotes(),
                                   r.IsEmptyLine(), r.End()});
        for (std::size_t i = 0; i < r.FieldCount(); ++i) {
            records.bytes.append(r.Field(i));
            records.fieldEnds.push_back(records.bytes.size());
        }
    }
    return step;
}

// The input's first bytes read as when a read error ends the input after them: the records the
// reader gives without the input's end, and the line it has reached.
std::uint64_t ReadPrefix(std::string_view prefix, ReadRecords& records) {
    records.Clear();
    CsvReader reader;
    reader.Feed(prefix);
    TakeInto(reader, records);
    return reader.CurrentLine();
}

// Reads `input` in blocks as the batch run cuts them: each ends at the first record end
// `target` bytes into it or later, found in growing views of the bytes (as they are read), and
// is read by a reader of its own from the line the blocks before it end on. With `ends`, the
// input ends after the last block, else (a read error) that block's reader is not told so.
// Returns the line the last reader has reached.
template <typename ViewSizes>
std::uint64_t ReadInBlocks(std::string_view input, std::size_t target, bool ends, ViewSizes nextView,
                           ReadRecords& records) {
    records.Clear();
    RecordEndFinder finder;
    // Without the end, input that stops where a block does leaves an empty block after it.
    std::uint64_t line = 1, reached = 0;
    for (std::size_t at = 0; at < input.size();) {
        const std::string_view rest = input.substr(at);
        finder.Start();
        std::size_t cut = RecordEndFinder::kNotYet;
        for (std::size_t seen = 0; cut == RecordEndFinder::kNotYet && seen < rest.size();) {
            seen = std::min(rest.size(), seen + nextView());
            cut = finder.Find(rest.substr(0, seen), target);
        }
        const bool lastBlock = cut == RecordEndFinder::kNotYet;
        if (lastBlock)
            cut = rest.size();
        FUZZ_CHECK(cut > 0 && cut <= rest.size(), "a block of no bytes, or past the input");
        CsvReader reader(line);
        reader.Feed(rest.substr(0, cut));
        TakeInto(reader, records);
        if (!lastBlock || ends) {
            reader.EndInput();
            TakeInto(reader, records);
        }
        FUZZ_CHECK(lastBlock || records.records.empty() || records.records.back().quotes != QuoteUse::Unterminated,
                   "a block cut inside quotes at " + std::to_string(at + cut));
        reached = lastBlock ? reader.CurrentLine() : 0;
        line += CountLineEnds(rest.substr(0, cut));
        at += cut;
    }
    return reached == 0 ? line : reached;
}

void AppendQuoted(const ReadRecords& records, const ReadRecords::Record& record, std::string& line) {
    if (record.emptyLine) return;
    for (std::size_t i = 0; i < record.fieldCount; ++i) {
        if (i > 0) line += ',';
        line += '"';
        for (const char c : records.Field(record, i)) {
            if (c == '"') line += '"';
            line += c;
        }
        line += '"';
    }
}

std::string Show(const ReadRecords& records) {
    std::string s;
    for (const ReadRecords::Record& r : records.records) {
        s += "\n  line " + std::to_string(r.line) + " quotes " + std::to_string(static_cast<int>(r.quotes)) +
             (r.emptyLine ? " (empty)" : "") + ":";
        for (std::size_t k = 0; k < r.fieldCount; ++k) s += " [" + Printable(records.Field(r, k)) + "]";
    }
    return s;
}

// The line ends in a field's text, counted as a text editor counts them.
std::uint64_t LineEnds(std::string_view text) {
    std::uint64_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')))
            ++count;
    }
    return count;
}

// A writer per line end, each over its own text, kept between inputs (its buffer is large).
struct Written {
    explicit Written(LineEnd lineEnd) : writer(sink, TextEncoding::Utf8, lineEnd) {}
    StringSink sink;
    CsvWriter writer;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = AsText(data, size);
    static ReadRecords whole, other;
    static std::string rewritten;
    static const std::array<std::unique_ptr<Written>, 3> writers = {
        std::make_unique<Written>(LineEnd::Lf), std::make_unique<Written>(LineEnd::CrLf),
        std::make_unique<Written>(LineEnd::Cr)};

    ReadWhole(input, whole);
    if (size < kBytewiseBelow) {
        ReadAll(input, size, [] { return std::size_t{1}; }, other);
        FUZZ_CHECK(whole == other, "byte by byte differs from whole:" + Show(whole) + "\n vs" + Show(other));
    }
    std::uint32_t state = static_cast<std::uint32_t>(size) * 2654435761u + 1;
    ReadAll(input, size, [&state] {
        state = state * 1664525u + 1013904223u;
        return std::size_t{1} + (state >> 24) % 7;
    }, other);
    FUZZ_CHECK(whole == other, "small pieces differ from whole:" + Show(whole) + "\n vs" + Show(other));

    // In blocks cut where records end, each read on its own, at targets small and large: the same
    // records. The views the ends are looked for in grow by one to seven bytes.
    const auto views = [&state] {
        state = state * 1664525u + 1013904223u;
        return std::size_t{1} + (state >> 24) % 7;
    };
    for (const std::size_t target : {std::size_t{1}, std::size_t{1} + (state >> 20) % 13, size / 2 + 1}) {
        ReadInBlocks(input, target, true, views, other);
        FUZZ_CHECK(whole == other, "blocks from " + std::to_string(target) + " differ from whole:" + Show(whole) +
                                       "\n vs" + Show(other));
    }
    // A read error after the input's first bytes: their blocks give what one reader gives, and
    // reach the same line.
    static ReadRecords prefix;
    for (const std::size_t length : {size / 3, size - size / 5}) {
        const std::uint64_t line = ReadPrefix(input.substr(0, length), prefix);
        const std::uint64_t blocksLine = ReadInBlocks(input.substr(0, length), 1 + length % 5, false, views, other);
        FUZZ_CHECK(prefix == other && line == blocksLine,
                   "blocks of the first " + std::to_string(length) + " bytes differ:" + Show(prefix) + "\n vs" +
                       Show(other) + "\n lines " + std::to_string(line) + " vs " + std::to_string(blocksLine));
    }

    // LF, CR LF and a lone CR each end one line, inside quotes as well: each record starts on the
    // line after the line ends its fields hold and the one that ended it.
    std::uint64_t expectedLine = 1;
    for (const ReadRecords::Record& r : whole.records) {
        FUZZ_CHECK(r.line == expectedLine, "line " + std::to_string(r.line) + " where " +
                                               std::to_string(expectedLine) + " was due:" + Show(whole));
        for (std::size_t k = 0; k < r.fieldCount; ++k)
            expectedLine += LineEnds(whole.Field(r, k));
        ++expectedLine;
    }

    // Written back with every field quoted and LF line ends, the records read as the same fields.
    rewritten.clear();
    for (const ReadRecords::Record& r : whole.records) {
        AppendQuoted(whole, r, rewritten);
        rewritten += '\n';
    }
    ReadWhole(rewritten, other);
    FUZZ_CHECK(other.size() == whole.size(), "record count changed:" + Show(whole) + "\n vs" + Show(other));
    for (std::size_t i = 0; i < whole.size(); ++i) {
        FUZZ_CHECK(whole.SameFields(whole[i], other, other[i]) && other[i].emptyLine == whole[i].emptyLine &&
                       other[i].quotes == QuoteUse::Proper,
                   "record " + std::to_string(i) + " changed:" + Show(whole) + "\n vs" + Show(other));
    }

    // Written by the CsvWriter with each line end, the records read back the same as well.
    for (const std::unique_ptr<Written>& written : writers) {
        written->sink.text.clear();
        CsvWriter& writer = written->writer;
        for (const ReadRecords::Record& r : whole.records) {
            if (!r.emptyLine)
                for (std::size_t k = 0; k < r.fieldCount; ++k) writer.Cell(whole.Field(r, k));
            writer.EndRow();
        }
        FUZZ_CHECK(writer.Flush(), "the writer failed on a string");
        ReadWhole(written->sink.text, other);
        FUZZ_CHECK(other.size() == whole.size(), "writer: record count changed:" + Show(whole) + "\n vs" + Show(other));
        for (std::size_t i = 0; i < whole.size(); ++i) {
            // A record of one empty field is written as an empty line, and that is how it reads.
            const bool emptyEither = whole[i].fieldCount == 1 && whole.Field(whole[i], 0).empty();
            FUZZ_CHECK(whole.SameFields(whole[i], other, other[i]) && other[i].quotes == QuoteUse::Proper &&
                           (emptyEither || other[i].emptyLine == whole[i].emptyLine),
                       "writer: record " + std::to_string(i) + " changed:" + Show(whole) + "\n vs" + Show(other));
        }
    }
    return 0;
}
