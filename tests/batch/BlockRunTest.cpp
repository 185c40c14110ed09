// The plain table's run in blocks against the one reading: the same bytes out, the same messages
// and exit code, wherever the blocks are cut, whatever ends the input.
#include "BlockRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace tovalix::batch {
namespace {

struct Outcome {
    int code;
    std::string output;
    std::string messages;
    std::vector<std::size_t> progress;
};

// The input's bytes up to `failAt`, then a read error (none when the bytes end first).
class FailingSource final : public ByteSource {
public:
    FailingSource(std::string_view bytes, std::size_t failAt) : bytes_(bytes), failAt_(failAt) {}
    std::size_t Read(char* buffer, std::size_t size) override {
        const std::size_t end = std::min(bytes_.size(), failAt_);
        const std::size_t count = std::min(size, end - at_);
        std::memcpy(buffer, bytes_.data() + at_, count);
        at_ += count;
        failed_ = count < size && at_ < bytes_.size();
        return count;
    }
    bool Failed() const override { return failed_; }

private:
    std::string_view bytes_;
    std::size_t failAt_;
    std::size_t at_ = 0;
    bool failed_ = false;
};

Outcome RunTable(ByteSource& input, BatchSettings settings, const BlockOptions& options) {
    StringSink output, messages;
    Outcome outcome{};
    settings.onProgress = [&outcome](std::size_t rows) { outcome.progress.push_back(rows); };
    outcome.code = RunBatch(input, output, messages, settings, options);
    outcome.output = std::move(output.text);
    outcome.messages = std::move(messages.text);
    return outcome;
}

Outcome RunTable(std::string_view table, const BatchSettings& settings, const BlockOptions& options) {
    MemorySource input(table);
    return RunTable(input, settings, options);
}

BlockOptions OneReading() {
    BlockOptions options;
    options.blocks = false;
    return options;
}

BlockOptions Blocks(std::size_t bytes, std::size_t big = 1024 * 1024) {
    BlockOptions options;
    options.blockBytes = bytes;
    options.bigBlockBytes = big;
    return options;
}

BatchSettings Settings() {
    BatchSettings settings;
    settings.inputName = "table.csv";
    settings.workerThreads = 3;
    return settings;
}

// Runs `table` in blocks of every size from one byte to past its end, each against the one
// reading; the rows reported at the end are the same too.
void ExpectEveryBlockSizeTheSame(const std::string& table, const BatchSettings& settings, std::string_view name) {
    const Outcome expected = RunTable(table, settings, OneReading());
    ASSERT_FALSE(expected.output.empty() && expected.code == 0) << name << ": nothing to compare";
    for (std::size_t bytes = 1; bytes <= table.size() + 1; ++bytes) {
        const Outcome got = RunTable(table, settings, Blocks(bytes, 3 * bytes));
        ASSERT_EQ(got.code, expected.code) << name << ", blocks of " << bytes;
        ASSERT_EQ(got.output, expected.output) << name << ", blocks of " << bytes;
        ASSERT_EQ(got.messages, expected.messages) << name << ", blocks of " << bytes;
        ASSERT_FALSE(got.progress.empty());
        ASSERT_EQ(got.progress.back(), expected.progress.back()) << name << ", blocks of " << bytes;
    }
}

// Quoted fields holding every kind of line end and doubled quotes, rows whose notes name their
// lines (an unreadable cell, a short row, a quote used wrongly), empty lines and rows of empty
// cells: everything a block boundary could fall beside.
const std::string kTrickyRows =
    "1,60,1,0.9,\"two\nlines\"\n"
    "2,61,2,\"0.8\",\"a lone\rCR\"\r\n"
    "3,\"6\"\"0\",1,0.9,\"CR LF\r\ninside, and a comma\"\n"
    "4,60,x,0.9,\"\"\"\"\n"
    "\n"
    "5,60,1\r"
    "6,6\"0,1,0.9,data quote\r\n"
    "7,\"60\"x,1,0.9,text after the quote\n"
    ",,,,\n"
    "8,60,1,0.9,\"\r\"\r"
    "9,60,2,0.8,\"\n\"";
const std::string kHeader = "id,age,sex,cr,note\n";

TEST(BlockRun, EveryBlockSizeGivesTheOneReadingsOutput) {
    BatchSettings settings = Settings();
    ExpectEveryBlockSizeTheSame(kHeader + kTrickyRows, settings, "UTF-8");
    ExpectEveryBlockSizeTheSame("\xEF\xBB\xBF" "id,age,sex,cr,note\r\n" + kTrickyRows + "\r\n", settings,
                                "byte order mark, CRLF");
    ExpectEveryBlockSizeTheSame("id,age,sex,cr,note\r" + kTrickyRows + "\r", settings, "CR");
    // 年齢,性別,Cr and cells in code page 932, whose second bytes include '\' and '|'.
    const std::string cp932 =
        "\x94\x4E\x97\xEE,\x90\xAB\x95\xCA,Cr,\x94\xF5\x8D\x6C\r\n"
        "60,\x92\x6A,0.9,\"\x95\x5C\r\n\x83\x7C\"\r\n"
        "61,\x8F\x97,0.8,\x83\x5C\x83\x74\x83\x67\r\n"
        "62,1,\"0.9\",\"\x82\x60,\x82\x61\"\r\n";
    ExpectEveryBlockSizeTheSame(cp932, settings, "code page 932");
    settings.outputEncoding = OutputEncodingChoice::Utf8WithByteOrderMark;
    ExpectEveryBlockSizeTheSame(cp932, settings, "code page 932 to UTF-8");
    settings = Settings();
    settings.outputEncoding = OutputEncodingChoice::Cp932;
    settings.lineEnd = LineEndChoice::CrLf;
    ExpectEveryBlockSizeTheSame(kHeader + kTrickyRows, settings, "UTF-8 to code page 932");

    // Pipe mode: the first record is a row, and the first block starts with it.
    settings = Settings();
    settings.noHeader = true;
    settings.columnList = "id,age,sex,cr";
    ExpectEveryBlockSizeTheSame(kTrickyRows, settings, "no header");
    ExpectEveryBlockSizeTheSame("\xEF\xBB\xBF" + kTrickyRows, settings, "no header, byte order mark");
}

TEST(BlockRun, WhereTheInputStopsTheRunTheRowsBeforeItAreWritten) {
    BatchSettings settings = Settings();
    ExpectEveryBlockSizeTheSame(kHeader + kTrickyRows + "\n10,60,\"1,0.9\n11,60,1,0.9\n", settings,
                                "unterminated quote");
    settings.inputEncoding = InputEncodingChoice::Utf8;
    ExpectEveryBlockSizeTheSame(kHeader + kTrickyRows + "\n10,60,\xFF,0.9\n11,60,1,0.9\n", settings,
                                "no UTF-8 byte");
    ExpectEveryBlockSizeTheSame(kHeader + kTrickyRows + "\r10,60,1,0.9\xE5\xB9\n", settings,
                                "a character cut off by a line end");
    ExpectEveryBlockSizeTheSame(kHeader + kTrickyRows + "\r10,60,1,0.9\xE5\xB9", settings,
                                "a character cut off by the end");
    // After a lone CR the one reading takes the record only once it has read the next character.
    ExpectEveryBlockSizeTheSame(kHeader + kTrickyRows + "\r\xFF" "10,60,1,0.9\n", settings,
                                "an unreadable byte after a CR");
    ExpectEveryBlockSizeTheSame(kHeader + kTrickyRows + "\r\xE5\xB9", settings,
                                "a character cut off by the end after a CR");
    ExpectEveryBlockSizeTheSame("id,age,sex,cr,note\r\xFF" + kTrickyRows, settings,
                                "an unreadable byte after the header's CR");
    settings.inputEncoding = InputEncodingChoice::Cp932;
    // A lead byte before a line end, a quote or a comma is no character: the run stops at it.
    for (const std::string_view after : {"\n", "\r", "\"", ","})
        ExpectEveryBlockSizeTheSame(kHeader + kTrickyRows + "\n10,60,1,\x82" + std::string(after) + "0.9\n11,1\n",
                                    settings, "a code page 932 lead byte before " + std::string(after));
    ExpectEveryBlockSizeTheSame(kHeader + kTrickyRows + "\r\x82\r11,1\n", settings, "a lead byte after a CR");
}

// A table longer than the first chunk the run looks at, so that a read error falls among the
// blocks; a row after a lone CR starts with a character of three bytes.
std::string LongTable() {
    std::string table = kHeader;
    for (int row = 0; table.size() < 1200 * 1024; ++row)
        table += (row % 7 == 1 ? "年" : "") + std::to_string(row) +
                 (row % 7 == 0 ? ",60,1,0.9,\"quoted\r\nline\"\r" : ",61,2,0.8,\n");
    return table;
}

TEST(BlockRun, ReadErrorAmongTheBlocksWritesTheRowsReadBeforeIt) {
    const std::string table = LongTable();
    const std::size_t start = 1024 * 1024 + 5000;
    // At record ends, inside quotes, after a CR: a stretch of bytes past the first chunk; and
    // inside the character after a CR.
    std::vector<std::size_t> failures;
    for (std::size_t failAt = start; failAt < start + 40; failAt += 3)
        failures.push_back(failAt);
    const std::size_t afterCr = table.find("\r年", start + 40) + 1;
    for (std::size_t failAt = afterCr; failAt < afterCr + 4; ++failAt)
        failures.push_back(failAt);
    for (const std::size_t failAt : failures) {
        FailingSource one(table, failAt);
        const Outcome expected = RunTable(one, Settings(), OneReading());
        ASSERT_EQ(expected.code, 1);
        // Blocks of one byte end at every record: at the CR before the character cut short too.
        for (const std::size_t bytes : {failAt < afterCr ? std::size_t{61} : std::size_t{1}, std::size_t{64 * 1024}}) {
            FailingSource blocks(table, failAt);
            const Outcome got = RunTable(blocks, Settings(), Blocks(bytes));
            ASSERT_EQ(got.code, 1) << failAt;
            ASSERT_TRUE(got.output == expected.output) << "read error at " << failAt << ", blocks of " << bytes;
            ASSERT_EQ(got.messages, expected.messages) << failAt;
        }
    }
}

TEST(BlockRun, HugeRecordsAmongSmallOnesAreDoneAlone) {
    // Records far beyond a block, in code page 932 and UTF-8, quoted and not, the last one too.
    std::string utf8 = kHeader, cp932 = "id,age,sex,cr,note\r\n";
    for (int row = 0; row < 40; ++row) {
        const std::string cell(row % 9 == 0 ? 5000 + 37 * row : 3, row % 2 ? 'x' : ',');
        utf8 += std::to_string(row) + ",60,1,0.9,\"" + cell + "\"\n";
        cp932 += std::to_string(row) + ",60,1,0.9," + (row % 9 == 0 ? "\x95\x5C" + std::string(4000, 'a') : "b") + "\r\n";
    }
    for (const std::size_t bytes : {std::size_t{1}, std::size_t{100}, std::size_t{3000}}) {
        for (const std::string* table : {&utf8, &cp932}) {
            for (const OutputEncodingChoice output : {OutputEncodingChoice::SameAsInput, OutputEncodingChoice::Cp932}) {
                BatchSettings settings = Settings();
                settings.outputEncoding = output;
                const Outcome expected = RunTable(*table, settings, OneReading());
                const Outcome got = RunTable(*table, settings, Blocks(bytes, 2 * bytes));
                ASSERT_EQ(got.code, 0);
                ASSERT_TRUE(got.output == expected.output) << "blocks of " << bytes;
                ASSERT_EQ(got.messages, expected.messages);
            }
        }
    }
}

// Progress is reported block by block as they are written, the same with any number of workers;
// the rows are the one reading's.
TEST(BlockRun, AnyNumberOfWorkersWritesTheSameRowsAndProgress) {
    const std::string table = LongTable();
    const Outcome expected = RunTable(table, Settings(), OneReading());
    std::vector<std::size_t> progress;
    for (const unsigned workers : {0u, 1u, 2u, 5u}) {
        BatchSettings settings = Settings();
        settings.useWorkerThread = workers > 0;
        settings.workerThreads = workers;
        const Outcome got = RunTable(table, settings, Blocks(16 * 1024));
        ASSERT_TRUE(got.output == expected.output) << workers << " workers";
        EXPECT_EQ(got.messages, expected.messages);
        EXPECT_TRUE(std::is_sorted(got.progress.begin(), got.progress.end()));
        EXPECT_GT(got.progress.size(), 20u);
        EXPECT_EQ(got.progress.back(), expected.progress.back());
        if (workers == 0)
            progress = got.progress;
        EXPECT_EQ(got.progress, progress) << workers << " workers";
    }
}

}  // namespace
}  // namespace tovalix::batch
