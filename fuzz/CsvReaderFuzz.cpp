// Fuzz target: the batch tool's streaming CSV reader.
//
// Input: the CSV bytes. The reader must give the same records however the bytes are cut into
// chunks (line ends included), and the records written back with every field quoted, or by the
// batch tool's CsvWriter (which quotes only what needs it), must read back as the same fields.
#include "FuzzCheck.h"
#include "FuzzInput.h"

#include "CsvReader.h"
#include "CsvWriter.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using namespace tovalix::batch;
using namespace tovalix::fuzz;

namespace {

struct ReadRecord {
    std::uint64_t line;
    std::vector<std::string> fields;
    QuoteUse quotes;
    bool emptyLine;
    RecordEnd end;
    friend bool operator==(const ReadRecord&, const ReadRecord&) = default;
};

// Reads `input` fed in chunks of the sizes `nextChunk` gives (0 means the rest at once). Each chunk
// is a fresh copy that dies before the next one arrives, so a reader that keeps a pointer into an
// old chunk reads freed memory and AddressSanitizer stops it.
template <typename ChunkSizes>
std::vector<ReadRecord> ReadAll(std::string_view input, ChunkSizes nextChunk) {
    std::vector<ReadRecord> records;
    CsvReader reader;
    std::size_t fieldBytes = 0;
    auto take = [&] {
        CsvReader::Step step;
        while ((step = reader.Next()) == CsvReader::Step::Record) {
            const CsvRecord& r = reader.Record();
            ReadRecord& read = records.emplace_back(ReadRecord{r.Line(), {}, r.Quotes(), r.IsEmptyLine(), r.End()});
            FUZZ_CHECK(r.FieldCount() >= 1, "a record without fields");
            for (std::size_t i = 0; i < r.FieldCount(); ++i) {
                read.fields.emplace_back(r.Field(i));
                fieldBytes += r.Field(i).size();
            }
            if (read.emptyLine)
                FUZZ_CHECK(read.fields.size() == 1 && read.fields[0].empty(), "an empty line with data");
        }
        return step;
    };
    for (std::size_t at = 0; at < input.size();) {
        std::size_t size = nextChunk();
        size = size == 0 ? input.size() - at : std::min(size, input.size() - at);
        {
            const std::string chunk(input.substr(at, size));
            reader.Feed(chunk);
            FUZZ_CHECK(take() == CsvReader::Step::NeedInput, "the reader ended before its input");
        }
        at += size;
    }
    reader.EndInput();
    FUZZ_CHECK(take() == CsvReader::Step::End, "no end after EndInput");
    FUZZ_CHECK(reader.Next() == CsvReader::Step::End, "the end did not last");
    // Every byte of data comes from the input; nothing is invented or repeated.
    FUZZ_CHECK(fieldBytes <= input.size(), "more field bytes than input bytes");
    return records;
}

std::string Quoted(const ReadRecord& record) {
    std::string line;
    if (record.emptyLine) return line;
    for (std::size_t i = 0; i < record.fields.size(); ++i) {
        if (i > 0) line += ',';
        line += '"';
        for (const char c : record.fields[i]) {
            if (c == '"') line += '"';
            line += c;
        }
        line += '"';
    }
    return line;
}

std::string Show(const std::vector<ReadRecord>& records) {
    std::string s;
    for (const ReadRecord& r : records) {
        s += "\n  line " + std::to_string(r.line) + " quotes " + std::to_string(static_cast<int>(r.quotes)) +
             (r.emptyLine ? " (empty)" : "") + ":";
        for (const std::string& f : r.fields) s += " [" + Printable(f) + "]";
    }
    return s;
}

}  // namespace

namespace {

// The line ends in a field's text, counted as a text editor counts them.
std::uint64_t LineEnds(std::string_view text) {
    std::uint64_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')))
            ++count;
    }
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = AsText(data, size);

    const std::vector<ReadRecord> whole = ReadAll(input, [] { return std::size_t{0}; });
    const std::vector<ReadRecord> bytewise = ReadAll(input, [] { return std::size_t{1}; });
    std::uint32_t state = static_cast<std::uint32_t>(size) * 2654435761u + 1;
    const std::vector<ReadRecord> pieces = ReadAll(input, [&state] {
        state = state * 1664525u + 1013904223u;
        return std::size_t{1} + (state >> 24) % 7;
    });
    FUZZ_CHECK(whole == bytewise, "byte by byte differs from whole:" + Show(whole) + "\n vs" + Show(bytewise));
    FUZZ_CHECK(whole == pieces, "small pieces differ from whole:" + Show(whole) + "\n vs" + Show(pieces));

    // LF, CR LF and a lone CR each end one line, inside quotes as well: each record starts on the
    // line after the line ends its fields hold and the one that ended it.
    std::uint64_t expectedLine = 1;
    for (const ReadRecord& r : whole) {
        FUZZ_CHECK(r.line == expectedLine, "line " + std::to_string(r.line) + " where " +
                                               std::to_string(expectedLine) + " was due:" + Show(whole));
        for (const std::string& field : r.fields)
            expectedLine += LineEnds(field);
        ++expectedLine;
    }

    // Written back with every field quoted and LF line ends, the records read as the same fields.
    std::string rewritten;
    for (const ReadRecord& r : whole) rewritten += Quoted(r) + "\n";
    const std::vector<ReadRecord> reread = ReadAll(rewritten, [] { return std::size_t{0}; });
    FUZZ_CHECK(reread.size() == whole.size(), "record count changed:" + Show(whole) + "\n vs" + Show(reread));
    for (std::size_t i = 0; i < whole.size(); ++i) {
        FUZZ_CHECK(reread[i].fields == whole[i].fields && reread[i].emptyLine == whole[i].emptyLine &&
                       reread[i].quotes == QuoteUse::Proper,
                   "record " + std::to_string(i) + " changed:" + Show(whole) + "\n vs" + Show(reread));
    }

    // Written by the CsvWriter with each line end, the records read back the same as well.
    for (const LineEnd lineEnd : {LineEnd::Lf, LineEnd::CrLf, LineEnd::Cr}) {
        StringSink written;
        {
            CsvWriter writer(written, TextEncoding::Utf8, lineEnd);
            for (const ReadRecord& r : whole) {
                if (!r.emptyLine)
                    for (const std::string& field : r.fields) writer.Cell(field);
                writer.EndRow();
            }
            FUZZ_CHECK(writer.Flush(), "the writer failed on a string");
        }
        const std::vector<ReadRecord> back = ReadAll(written.text, [] { return std::size_t{0}; });
        FUZZ_CHECK(back.size() == whole.size(), "writer: record count changed:" + Show(whole) + "\n vs" + Show(back));
        for (std::size_t i = 0; i < whole.size(); ++i) {
            // A record of one empty field is written as an empty line, and that is how it reads.
            const bool emptyEither = whole[i].fields.size() == 1 && whole[i].fields[0].empty();
            FUZZ_CHECK(back[i].fields == whole[i].fields && back[i].quotes == QuoteUse::Proper &&
                           (emptyEither || back[i].emptyLine == whole[i].emptyLine),
                       "writer: record " + std::to_string(i) + " changed:" + Show(whole) + "\n vs" + Show(back));
        }
    }
    return 0;
}
