// The CSV reader against a table of inputs, each fed whole and in small pieces.
#include "CsvReader.h"
#include "RecordEnds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace tovalix::csv {
namespace {

struct ReadRecord {
    std::uint64_t line = 0;
    std::vector<std::string> fields;
    QuoteUse quotes = QuoteUse::Proper;
    bool emptyLine = false;

    friend bool operator==(const ReadRecord&, const ReadRecord&) = default;
    friend void PrintTo(const ReadRecord& r, std::ostream* os) {
        *os << "{line " << r.line << ", quotes " << static_cast<int>(r.quotes)
            << (r.emptyLine ? ", empty line" : "") << ", fields";
        for (const std::string& field : r.fields)
            *os << " [" << ::testing::PrintToString(field) << "]";
        *os << "}";
    }
};

std::vector<ReadRecord> ReadAll(std::string_view input, std::size_t pieceSize, std::uint64_t firstLine = 1) {
    std::vector<ReadRecord> records;
    CsvReader reader(firstLine);
    auto take = [&] {
        CsvReader::Step step;
        while ((step = reader.Next()) == CsvReader::Step::Record) {
            const CsvRecord& record = reader.Record();
            ReadRecord& read = records.emplace_back();
            read.line = record.Line();
            read.quotes = record.Quotes();
            read.emptyLine = record.IsEmptyLine();
            for (std::size_t i = 0; i < record.FieldCount(); ++i)
                read.fields.emplace_back(record.Field(i));
        }
        return step;
    };
    for (std::size_t at = 0; at < input.size(); at += pieceSize) {
        // A copy, so that a reader holding on to an old piece reads freed memory under ASan.
        const std::string piece(input.substr(at, pieceSize));
        reader.Feed(piece);
        EXPECT_EQ(take(), CsvReader::Step::NeedInput);
    }
    reader.EndInput();
    EXPECT_EQ(take(), CsvReader::Step::End);
    EXPECT_EQ(reader.Next(), CsvReader::Step::End);
    return records;
}

struct ReaderCase {
    const char* name;
    std::string_view input;
    std::vector<ReadRecord> expected;

    friend void PrintTo(const ReaderCase& c, std::ostream* os) { *os << c.name; }
};

using enum QuoteUse;
const ReaderCase kReaderCases[] = {
    {"EmptyInput", "", {}},
    {"HeaderWithoutLineEnd", "age,sex", {{1, {"age", "sex"}}}},
    {"HeaderOnly", "age,sex\n", {{1, {"age", "sex"}}}},
    {"LastRecordWithoutLineEnd", "a,b\n1,2", {{1, {"a", "b"}}, {2, {"1", "2"}}}},
    {"CrLf", "a,b\r\n1,2\r\n", {{1, {"a", "b"}}, {2, {"1", "2"}}}},
    // The input decoder drops a byte order mark; what reaches the reader is data, wherever it is.
    {"ByteOrderMarkIsData", "\xEF\xBB\xBF" "age\n", {{1, {"\xEF\xBB\xBF" "age"}}}},
    {"PartialByteOrderMark", "\xEF\xBBx\n", {{1, {"\xEF\xBBx"}}}},
    {"PartialByteOrderMarkAtEnd", "\xEF\xBB", {{1, {"\xEF\xBB"}}}},
    {"ByteOrderMarkInLaterLine", "a\n\xEF\xBB\xBF" "b\n", {{1, {"a"}}, {2, {"\xEF\xBB\xBF" "b"}}}},
    {"QuotedComma", "\"a,b\",c\n", {{1, {"a,b", "c"}}}},
    {"DoubledQuotes", "\"say \"\"hi\"\"\",\"\"\"\"\n", {{1, {"say \"hi\"", "\""}}}},
    {"EmptyQuotedIsNotAnEmptyLine", "\"\"\n", {{1, {""}}}},
    {"Utf8Cells", "男性,\"女性\"\n", {{1, {"男性", "女性"}}}},
    {"TrailingComma", "a,\n,\nb,", {{1, {"a", ""}}, {2, {"", ""}}, {3, {"b", ""}}}},
    // Records start on the line after the last line end inside the quotes.
    {"LineEndsInsideQuotes",
     "h\n\"a\nb\",\"c\r\nd\"\ne\n",
     {{1, {"h"}}, {2, {"a\nb", "c\r\nd"}}, {5, {"e"}}}},
    {"EmptyLines",
     "a\n\nb\r\n\r\n",
     {{1, {"a"}}, {2, {""}, Proper, true}, {3, {"b"}}, {4, {""}, Proper, true}}},
    {"LoneCarriageReturnEndsTheLine",
     "a\rb\n\r,c\n",
     {{1, {"a"}}, {2, {"b"}}, {3, {""}, Proper, true}, {4, {"", "c"}}}},
    {"CarriageReturnOnlyFile", "age,cr\r60,0.9\r", {{1, {"age", "cr"}}, {2, {"60", "0.9"}}}},
    // Inside quotes too a lone CR ends a line, and a CR LF ends only one.
    {"LineEndsInsideQuotesCarriageReturnOnly",
     "h\r\"a\rb\r\r\",\"c\"\"\rd\"\re\r",
     {{1, {"h"}}, {2, {"a\rb\r\r", "c\"\rd"}}, {7, {"e"}}}},
    // A CR and an LF with a doubled quote between them are two line ends.
    {"LineEndsInsideQuotesMixed",
     "\"a\r\n\rb\n\r\"\"\nc\"\ne\n",
     {{1, {"a\r\n\rb\n\r\"\nc"}}, {7, {"e"}}}},
    {"CarriageReturnAtEnd", "a\r", {{1, {"a"}}}},
    {"QuoteInUnquotedField",
     "ab\"c,d\nnext\n",
     {{1, {"ab\"c", "d"}, QuoteInUnquotedField}, {2, {"next"}}}},
    {"TextAfterClosingQuote",
     "\"ab\"c,d\n\"x\" ,y\nnext\n",
     {{1, {"abc", "d"}, TextAfterClosingQuote},
      {2, {"x ", "y"}, TextAfterClosingQuote},
      {3, {"next"}}}},
    // After the closing quote the field is unquoted: a further quote cannot swallow the line end.
    {"QuoteAfterClosingQuote",
     "\"a\"b\"c\nnext\n",
     {{1, {"ab\"c"}, TextAfterClosingQuote}, {2, {"next"}}}},
    {"CarriageReturnAfterClosingQuote",
     "\"a\"\rb\n\"c\"\r\n",
     {{1, {"a"}}, {2, {"b"}}, {3, {"c"}}}},
    {"UnterminatedQuote", "a\n\"b,c\nd", {{1, {"a"}}, {2, {"b,c\nd"}, Unterminated}}},
    {"UnterminatedAfterStrayQuote", "x\"y,\"z", {{1, {"x\"y", "z"}, Unterminated}}},
    {"LoneQuote", "\"", {{1, {""}, Unterminated}}},
};

class CsvReaderTest : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(CsvReaderTest, ReadsTheSameInAnyPieces) {
    const ReaderCase& c = GetParam();
    const std::size_t whole = std::max<std::size_t>(c.input.size(), 1);
    for (const std::size_t pieceSize : {whole, std::size_t{1}, std::size_t{2}, std::size_t{3}}) {
        SCOPED_TRACE("pieces of " + std::to_string(pieceSize) + " bytes");
        EXPECT_EQ(ReadAll(c.input, pieceSize), c.expected);
    }
}

// `input` cut into blocks where RecordEndFinder finds a record end `target` bytes in or later
// (looking in views that grow `step` bytes at a time), each block read by a reader of its own
// from the line the blocks before end on.
std::vector<ReadRecord> ReadInBlocks(std::string_view input, std::size_t target, std::size_t step) {
    std::vector<ReadRecord> records;
    std::uint64_t line = 1;
    RecordEndFinder finder;
    for (std::string_view rest = input; !rest.empty();) {
        finder.Start();
        std::size_t cut = RecordEndFinder::kNotYet;
        for (std::size_t seen = 0; cut == RecordEndFinder::kNotYet && seen < rest.size();) {
            seen = std::min(rest.size(), seen + step);
            cut = finder.Find(rest.substr(0, seen), target);
        }
        if (cut == RecordEndFinder::kNotYet)
            cut = rest.size();
        const std::vector<ReadRecord> block = ReadAll(rest.substr(0, cut), cut, line);
        records.insert(records.end(), block.begin(), block.end());
        line += CountLineEnds(rest.substr(0, cut));
        rest.remove_prefix(cut);
    }
    return records;
}

// The records of the whole input, wherever the blocks are cut.
TEST_P(CsvReaderTest, BlocksCutWhereRecordsEndReadTheSame) {
    const ReaderCase& c = GetParam();
    for (std::size_t target = 0; target <= c.input.size(); ++target) {
        SCOPED_TRACE("blocks from " + std::to_string(target) + " bytes");
        EXPECT_EQ(ReadInBlocks(c.input, target, 1), c.expected);
    }
}

// Long runs of quotes, commas and line ends, in every mix: the finder follows quotes 64 bytes at
// a time where they are close together, and byte by byte where one is used wrongly.
TEST(CsvReader, QuoteHeavyTablesCutWhereRecordsEndReadTheSame) {
    std::uint32_t state = 2024;
    const auto next = [&state](std::uint32_t n) {
        state = state * 1664525u + 1013904223u;
        return (state >> 16) % n;
    };
    for (int table = 0; table < 3000; ++table) {
        // Mostly proper quoting, sometimes a quote where the reader keeps it as data.
        std::string input;
        const std::size_t size = 64 + next(400);
        while (input.size() < size) {
            switch (next(table % 3 == 0 ? 9 : 8)) {
            case 0: input += "\"a\"\"b\","; break;
            case 1: input += "\"x\r\ny\"\r\n"; break;
            case 2: input += "\"\",\"\n\"\r"; break;
            case 3: input += "plain,"; break;
            case 4: input += "\n"; break;
            case 5: input += "\r"; break;
            case 6: input += "\"\"\"\",\"\r\""; break;
            case 7: input += std::string(next(70), 'c') + "\n"; break;
            default: input += next(2) ? "a\"b," : "\"q\"r\n"; break;
            }
        }
        const std::vector<ReadRecord> whole = ReadAll(input, input.size());
        for (const std::size_t target : {std::size_t{1}, std::size_t{1} + next(90), input.size() / 2}) {
            // Views that grow a byte at a time stop the 64-byte steps on every byte.
            for (const std::size_t step : {std::size_t{1}, std::size_t{1} + next(80)})
                ASSERT_EQ(ReadInBlocks(input, target, step), whole)
                    << "table " << table << ", blocks from " << target << ", views growing by " << step << ": "
                    << ::testing::PrintToString(input);
        }
    }
}

// Line ends counted in long pieces as one at a time: LF, CR LF and a lone CR, one each, wherever
// they fall among the counter's chunks.
TEST(CsvReader, LineEndsCountedAsTheReaderCountsThem) {
    std::uint32_t state = 12345;
    for (std::size_t size = 0; size < 700; ++size) {
        std::string text;
        for (std::size_t i = 0; i < size; ++i) {
            state = state * 1664525u + 1013904223u;
            text += "\r\nx"[(state >> 24) % (size % 2 ? 3 : 2)];  // odd sizes have other bytes too
        }
        std::uint64_t expected = 0;
        for (std::size_t i = 0; i < size; ++i)
            expected += text[i] == '\r' || (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'));
        EXPECT_EQ(CountLineEnds(text), expected) << size;
        EXPECT_EQ(CountLineEnds(std::string(size, '\n')), size);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CsvReaderTest, ::testing::ValuesIn(kReaderCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CsvReader, CountsLinesReachedForMessages) {
    CsvReader reader;
    reader.Feed("a\n\"b\nc");
    ASSERT_EQ(reader.Next(), CsvReader::Step::Record);
    EXPECT_EQ(reader.CurrentLine(), 2u);
    ASSERT_EQ(reader.Next(), CsvReader::Step::NeedInput);
    EXPECT_EQ(reader.CurrentLine(), 3u);
}

TEST(CsvReader, ReusesItsStorageForLongInputs) {
    // Many records through one reader: each is cleared before the next, nothing accumulates.
    std::string input;
    for (int i = 0; i < 5000; ++i)
        input += std::to_string(i) + ",\"x\"\"" + std::to_string(i) + "\"\n";
    const std::vector<ReadRecord> records = ReadAll(input, 4096);
    ASSERT_EQ(records.size(), 5000u);
    EXPECT_EQ(records[4321], (ReadRecord{4322, {"4321", "x\"4321"}}));
}

}  // namespace
}  // namespace tovalix::csv
