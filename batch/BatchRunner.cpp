// The batch run: header mapping, one Calculate per row, CSV output.
#include "BatchRunner.h"

#include "CsvReader.h"

#include "Actions.h"
#include "FloatFault.h"
#include "NumberText.h"
#include "RenalAssessment.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <istream>
#include <future>
#include <memory>
#include <vector>
#include <ostream>

namespace tovalix::batch {

namespace {

constexpr std::size_t kReadChunkSize = 256 * 1024;
constexpr std::size_t kOutputBufferSize = 1024 * 1024;
// Rows calculated together, and how many rows a thread claims at a time.
constexpr std::size_t kBatchRows = 4096;
constexpr std::size_t kBatchBytes = 4 * 1024 * 1024;
constexpr std::size_t kClaimRows = 64;
constexpr std::size_t kNoColumn = static_cast<std::size_t>(-1);
constexpr std::string_view kProgramPrefix = "tovalix-batch: ";

// The input columns, by header name, and the box each one is typed into.
struct InputColumn {
    std::string_view name;
    std::optional<EditBox> box;  // none for the sex, which selects a list entry
};
constexpr std::array<InputColumn, 6> kInputColumns = {{
    {"age", EditBox::Edit_Age},
    {"sex", std::nullopt},
    {"height", EditBox::Edit_Height},
    {"weight", EditBox::Edit_Weight},
    {"cr", EditBox::Edit_Cr},
    {"cysc", EditBox::Edit_CysC},
}};
constexpr std::size_t kSexColumn = 1;

// The result columns and the boxes they copy; the BSA is shown twice in the window, once here.
struct ResultColumn {
    std::string_view name;
    EditBox box;
};
constexpr std::array<ResultColumn, 10> kResultColumns = {{
    {"eGFR1", EditBox::Edit_eGFR1},
    {"Byouki1", EditBox::Edit_Byouki1},
    {"BSA", EditBox::Edit_BSA2},
    {"eGFR2", EditBox::Edit_eGFR2},
    {"eGFRNet2", EditBox::Edit_eGFRNet2},
    {"Byouki2", EditBox::Edit_Byouki2},
    {"eGFR3", EditBox::Edit_eGFR3},
    {"eGFRNet3", EditBox::Edit_eGFRNet3},
    {"Byouki3", EditBox::Edit_Byouki3},
    {"eGFR4", EditBox::Edit_eGFR4},
}};
constexpr std::string_view kErrorColumn = "error";

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoringAsciiCase(std::string_view text, std::string_view lowerWord) {
    if (text.size() != lowerWord.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (AsciiLower(text[i]) != lowerWord[i])
            return false;
    return true;
}

// A cell as our own messages quote it: valid UTF-8 (each bad sequence becomes U+FFFD) and at most
// kQuotedCellLimit characters, so that the error column stays readable whatever the input holds.
constexpr std::size_t kQuotedCellLimit = 32;

std::string QuotedForMessage(std::string_view cell) {
    std::string out;
    std::size_t characters = 0;
    std::size_t i = 0;
    while (i < cell.size()) {
        if (characters == kQuotedCellLimit) {
            out += "…";
            break;
        }
        const std::size_t length = DecodeUtf8(cell.substr(i)).length;
        if (length != 0) {
            out.append(cell.substr(i, length));
            i += length;
        } else {
            out += "\uFFFD";
            ++i;
        }
        ++characters;
    }
    return out;
}

// Bytes that make a cell need quotes. A table, as the cells are short and many.
constexpr std::array<bool, 256> kQuotedByte = [] {
    std::array<bool, 256> quoted{};
    for (const char c : {',', '"', '\r', '\n'})
        quoted[static_cast<unsigned char>(c)] = true;
    return quoted;
}();

class BatchRun {
public:
    BatchRun(std::ostream& output, std::ostream& diagnostics, const BatchSettings& settings)
        : output_(output), diagnostics_(diagnostics), settings_(settings),
          outputBuffer_(std::make_unique<char[]>(kOutputBufferSize)) {}

    int Run(std::istream& input) {
        ApplyFloatSetting();
        const auto chunk = std::make_unique<char[]>(kReadChunkSize);
        while (input) {
            input.read(chunk.get(), static_cast<std::streamsize>(kReadChunkSize));
            const auto count = static_cast<std::size_t>(input.gcount());
            if (count > 0) {
                reader_.Feed(std::string_view(chunk.get(), count));
                if (!TakeRecords())
                    return Stop();
            }
            if (input.bad()) {
                Fail(LinePrefix(reader_.CurrentLine()) + "読み込みの途中でエラーが起きました");
                return Stop();
            }
        }
        reader_.EndInput();
        if (!TakeRecords())
            return Stop();
        FinishQueuedRows();
        return Flush() ? 0 : Stop();
    }

private:
    // Takes every record the reader can give; false when the run must stop.
    bool TakeRecords() {
        while (reader_.Next() == CsvReader::Step::Record) {
            const CsvRecord& record = reader_.Record();
            if (record.Quotes() == QuoteUse::Unterminated) {
                Fail(LinePrefix(record.Line()) +
                     "引用符で始まるセルが閉じられないまま入力が終わりました");
                return false;
            }
            if (!headerRead_) {
                if (!ReadHeader(record))
                    return false;
            } else {
                QueueRow(record);
            }
            if (writeFailed_)
                return false;
        }
        return true;
    }

    bool ReadHeader(const CsvRecord& header) {
        if (header.IsEmptyLine()) {
            Fail(LinePrefix(header.Line()) + "見出し行が空です（age,sex,height,weight,cr,cysc の"
                                             "列名を並べた行が要ります）");
            return false;
        }
        if (header.Quotes() != QuoteUse::Proper) {
            Fail(LinePrefix(header.Line()) + "見出し行の引用符の使い方が正しくありません");
            return false;
        }
        columnOfInput_.fill(kNoColumn);
        for (std::size_t field = 0; field < header.FieldCount(); ++field) {
            const std::string_view name = TrimText(header.Field(field));
            for (std::size_t input = 0; input < kInputColumns.size(); ++input) {
                if (!EqualsIgnoringAsciiCase(name, kInputColumns[input].name))
                    continue;
                // Two columns for one input would leave it to chance which value is used.
                if (columnOfInput_[input] != kNoColumn) {
                    Fail(LinePrefix(header.Line()) + "見出し行に列「" +
                         std::string(kInputColumns[input].name) + "」が2回あります");
                    return false;
                }
                columnOfInput_[input] = field;
            }
        }
        columnCount_ = header.FieldCount();
        headerRead_ = true;

        for (std::size_t field = 0; field < columnCount_; ++field)
            WriteCell(header.Field(field));
        for (const ResultColumn& column : kResultColumns)
            WriteCell(column.name);
        WriteCell(kErrorColumn);
        EndLine();
        return true;
    }

    // Rows are calculated in batches on two threads: while a worker calculates one batch, this
    // thread reads the next, then helps with what is left of the first and writes it out in
    // input order. Two batches of bounded rows and bytes are all the rows ever held.
    struct QueuedRow {
        CsvRecord record;
        std::string error;  // why the row cannot be used, or the fault it ended in
        std::array<std::string, kResultColumns.size()> results;
    };

    struct RowBatch {
        std::vector<QueuedRow> rows;
        std::size_t count = 0;
        std::size_t bytes = 0;
        std::atomic<std::size_t> nextToCalculate{0};  // rows are claimed a chunk at a time
    };

    void QueueRow(const CsvRecord& record) {
        RowBatch& batch = *filling_;
        if (batch.count == batch.rows.size())
            batch.rows.emplace_back();
        QueuedRow& row = batch.rows[batch.count++];
        row.record = record;
        row.error.clear();
        if (record.Quotes() == QuoteUse::QuoteInUnquotedField) {
            row.error = LinePrefix(record.Line()) +
                        "引用符で囲まれていないセルの中に引用符があります";
        } else if (record.Quotes() == QuoteUse::TextAfterClosingQuote) {
            row.error = LinePrefix(record.Line()) + "閉じる引用符の後に文字があります";
        } else if (!record.IsEmptyLine() && record.FieldCount() != columnCount_) {
            row.error = LinePrefix(record.Line()) + "列の数が見出し行と違います（見出し " +
                        std::to_string(columnCount_) + " 列、この行 " +
                        std::to_string(record.FieldCount()) + " 列）";
        }
        for (std::size_t field = 0; field < record.FieldCount(); ++field)
            batch.bytes += record.Field(field).size() + 1;
        if (batch.count == kBatchRows || batch.bytes >= kBatchBytes)
            HandOverBatch();
    }

    // Finishes the batch in flight, starts the worker on the one just filled, and writes the
    // finished one while the worker runs.
    void HandOverBatch() {
        RowBatch* const finished = inFlight_;
        if (finished != nullptr) {
            CalculateShare(*finished, view_);
            inFlightWorker_.get();
        }
        inFlight_ = nullptr;
        if (filling_->count > 0) {
            inFlight_ = filling_;
            inFlight_->nextToCalculate = 0;
            inFlightWorker_ = std::async(std::launch::async, [this, batch = inFlight_] {
                ApplyFloatSetting();  // a new thread's floating-point setting is not inherited
                CalculateShare(*batch, workerView_);
            });
        }
        if (finished != nullptr) {
            for (std::size_t i = 0; i < finished->count; ++i)
                WriteQueuedRow(finished->rows[i]);
            finished->count = 0;
            finished->bytes = 0;
        }
        filling_ = inFlight_ == &batches_[0] ? &batches_[1] : &batches_[0];
    }

    // Calculates and writes every row queued so far.
    void FinishQueuedRows() {
        HandOverBatch();  // the partly filled batch goes in flight, the one before is written
        HandOverBatch();  // and then that one
    }

    void CalculateShare(RowBatch& batch, PlainView& view) {
        for (std::size_t begin; (begin = batch.nextToCalculate.fetch_add(kClaimRows)) < batch.count;) {
            const std::size_t end = std::min(begin + kClaimRows, batch.count);
            for (std::size_t i = begin; i < end; ++i) {
                QueuedRow& row = batch.rows[i];
                if (row.error.empty())
                    CalculateRow(row, view);
            }
        }
    }

    // Types the row's cells into the view as a user would, and runs the Calculate action on a
    // fresh assessment; the result texts or the reason for none land in the row.
    void CalculateRow(QueuedRow& row, PlainView& view) const {
        const CsvRecord& record = row.record;
        const bool emptyLine = record.IsEmptyLine();
        auto cellOf = [&](std::size_t input) {
            const std::size_t column = columnOfInput_[input];
            return emptyLine || column == kNoColumn ? std::string_view() : record.Field(column);
        };
        const std::optional<int> sexIndex = SexIndexFromCell(cellOf(kSexColumn));
        if (!sexIndex) {
            row.error = LinePrefix(record.Line()) + "性別「" + QuotedForMessage(cellOf(kSexColumn)) +
                        "」を読めません（空、0、1、2、男性、女性、M、F、male、female のどれか）";
            return;
        }
        for (std::size_t input = 0; input < kInputColumns.size(); ++input)
            if (kInputColumns[input].box)
                view.SetText(*kInputColumns[input].box, cellOf(input));
        view.SetSexIndex(*sexIndex);

        TRenalAssessment assessment;  // each row starts from a fresh assessment
        try {
            Calculate(assessment, view, settings_.decimalSeparator);
        } catch (const EFloatFault& fault) {
            // As the window's error reporter does: the next row runs under the same setting.
            ApplyFloatSetting();
            row.error = WithFinalPeriod(fault.what());
            return;
        }
        for (std::size_t i = 0; i < kResultColumns.size(); ++i)
            row.results[i] = view.TextRef(kResultColumns[i].box);
    }

    void WriteQueuedRow(const QueuedRow& row) {
        const CsvRecord& record = row.record;
        const bool emptyLine = record.IsEmptyLine();
        for (std::size_t field = 0; field < columnCount_; ++field)
            WriteCell(!emptyLine && field < record.FieldCount() ? record.Field(field)
                                                                : std::string_view());
        for (std::size_t i = 0; i < kResultColumns.size(); ++i)
            WriteCell(row.error.empty() ? std::string_view(row.results[i]) : std::string_view());
        WriteCell(row.error);
        EndLine();
    }

    void WriteCell(std::string_view cell) {
        // Room for the worst case (every byte a quote) lets the cell go straight into the buffer.
        const std::size_t room = 2 * cell.size() + 3;
        if (room > kOutputBufferSize - outputUsed_) {
            WriteOut();
            if (room > kOutputBufferSize) {
                WriteHugeCell(cell);
                return;
            }
        }
        char* const buffer = outputBuffer_.get();
        char* out = buffer + outputUsed_;
        if (!lineStart_)
            *out++ = ',';
        lineStart_ = false;
        char* const cellStart = out;
        for (const char c : cell) {
            if (kQuotedByte[static_cast<unsigned char>(c)]) {
                out = WriteQuoted(cellStart, cell);
                break;
            }
            *out++ = c;
        }
        outputUsed_ = static_cast<std::size_t>(out - buffer);
    }

    static char* WriteQuoted(char* out, std::string_view cell) {
        *out++ = '"';
        for (const char c : cell) {
            if (c == '"')
                *out++ = '"';
            *out++ = c;
        }
        *out++ = '"';
        return out;
    }

    // A cell larger than the buffer goes out in pieces.
    void WriteHugeCell(std::string_view cell) {
        if (!lineStart_)
            Put(',');
        lineStart_ = false;
        if (std::none_of(cell.begin(), cell.end(),
                         [](char c) { return kQuotedByte[static_cast<unsigned char>(c)]; })) {
            Put(cell);
            return;
        }
        Put('"');
        for (std::size_t quote; (quote = cell.find('"')) != std::string_view::npos;) {
            Put(cell.substr(0, quote + 1));
            Put('"');
            cell.remove_prefix(quote + 1);
        }
        Put(cell);
        Put('"');
    }

    void EndLine() {
        Put('\n');
        lineStart_ = true;
    }

    // The output goes through one fixed buffer: about twenty short cells make a row.
    void Put(char c) {
        if (outputUsed_ == kOutputBufferSize)
            WriteOut();
        outputBuffer_[outputUsed_++] = c;
    }

    void Put(std::string_view bytes) {
        if (bytes.empty())
            return;
        if (bytes.size() > kOutputBufferSize - outputUsed_) {
            WriteOut();
            if (bytes.size() > kOutputBufferSize) {
                Write(bytes);
                return;
            }
        }
        std::memcpy(outputBuffer_.get() + outputUsed_, bytes.data(), bytes.size());
        outputUsed_ += bytes.size();
    }

    void WriteOut() {
        Write(std::string_view(outputBuffer_.get(), outputUsed_));
        outputUsed_ = 0;
    }

    void Write(std::string_view bytes) {
        if (writeFailed_)
            return;
        output_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!output_)
            writeFailed_ = true;
    }

    bool Flush() {
        WriteOut();
        if (!writeFailed_ && !output_.flush())
            writeFailed_ = true;
        return !writeFailed_;
    }

    std::string LinePrefix(std::uint64_t line) const {
        std::array<char, 24> digits{};
        const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), line).ptr;
        return std::string(digits.data(), end) + "行目: ";
    }

    void Fail(std::string message) { failure_ = std::move(message); }

    // Writes the rows taken so far and reports why the run ends early.
    int Stop() {
        if (!writeFailed_) {
            FinishQueuedRows();
            Flush();
        }
        if (writeFailed_)
            diagnostics_ << kProgramPrefix << "出力に書き込めません\n";
        else
            diagnostics_ << kProgramPrefix << settings_.inputName << ": " << failure_ << '\n';
        diagnostics_.flush();
        return 1;
    }

    std::ostream& output_;
    std::ostream& diagnostics_;
    const BatchSettings& settings_;
    CsvReader reader_;
    PlainView view_;
    PlainView workerView_;
    std::array<RowBatch, 2> batches_;
    RowBatch* filling_ = &batches_[0];
    RowBatch* inFlight_ = nullptr;
    std::future<void> inFlightWorker_;  // declared last: it is waited for before the rest goes
    bool headerRead_ = false;
    std::size_t columnCount_ = 0;
    std::array<std::size_t, kInputColumns.size()> columnOfInput_{};
    std::unique_ptr<char[]> outputBuffer_;
    std::size_t outputUsed_ = 0;
    bool lineStart_ = true;
    std::string failure_;
    bool writeFailed_ = false;
};

}  // namespace

std::optional<int> SexIndexFromCell(std::string_view cell) {
    const std::string_view text = TrimText(cell);
    if (text.empty() || text == "0")
        return kSexEmpty;
    if (text == "1" || text == "男性" || EqualsIgnoringAsciiCase(text, "m") ||
        EqualsIgnoringAsciiCase(text, "male"))
        return kSexMale;
    if (text == "2" || text == "女性" || EqualsIgnoringAsciiCase(text, "f") ||
        EqualsIgnoringAsciiCase(text, "female"))
        return kSexFemale;
    return std::nullopt;
}

int RunBatch(std::istream& input, std::ostream& output, std::ostream& diagnostics,
             const BatchSettings& settings) {
    return BatchRun(output, diagnostics, settings).Run(input);
}

}  // namespace tovalix::batch
