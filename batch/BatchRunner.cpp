// The batch pipeline: chunks in, decoded and split into records, the header mapped (Columns.h),
// rows calculated in batches by the row function (BatchRow.h) and written out in input order.
#include "BatchRunner.h"

#include "BatchRow.h"
#include "Columns.h"
#include "CsvReader.h"
#include "CsvWriter.h"
#include "Encoding.h"
#include "Messages.h"
#include "RowNotes.h"

#include "Guideline.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#ifndef TOVALIX_BATCH_THREADS
#define TOVALIX_BATCH_THREADS 0
#endif
#if TOVALIX_BATCH_THREADS
#include <future>
#include <thread>
#endif

namespace tovalix::batch {

namespace {

constexpr std::size_t kReadChunkSize = 1024 * 1024;
// How much of the input's start decides its encoding.
constexpr std::size_t kDetectionSize = 256 * 1024;
// Rows calculated together, and how many rows a thread claims at a time.
constexpr std::size_t kBatchRows = 4096;
constexpr std::size_t kBatchBytes = 4 * 1024 * 1024;
constexpr std::size_t kClaimRows = 64;

std::string_view LineEndName(LineEnd lineEnd) {
    switch (lineEnd) {
    case LineEnd::CrLf: return "CRLF";
    case LineEnd::Cr: return "CR";
    case LineEnd::Lf: break;
    }
    return "LF";
}

// How the output is written.
struct OutputFormat {
    TextEncoding encoding;
    bool byteOrderMark;
    LineEnd lineEnd;
};

// The one resolution of the output settings: what the input was, unless the settings say
// otherwise. The run passes what it read; the template passes a table as Excel saves "CSV UTF-8".
OutputFormat ResolveOutput(const BatchSettings& settings, const OutputFormat& input) {
    OutputFormat out = input;
    out.byteOrderMark = input.byteOrderMark && input.encoding == TextEncoding::Utf8;
    switch (settings.outputEncoding) {
    case OutputEncodingChoice::SameAsInput: break;
    case OutputEncodingChoice::Utf8: out.encoding = TextEncoding::Utf8; out.byteOrderMark = false; break;
    case OutputEncodingChoice::Utf8WithByteOrderMark:
        out.encoding = TextEncoding::Utf8;
        out.byteOrderMark = true;
        break;
    case OutputEncodingChoice::Cp932: out.encoding = TextEncoding::Cp932; out.byteOrderMark = false; break;
    }
    switch (settings.lineEnd) {
    case LineEndChoice::SameAsInput: break;
    case LineEndChoice::Lf: out.lineEnd = LineEnd::Lf; break;
    case LineEndChoice::CrLf: out.lineEnd = LineEnd::CrLf; break;
    }
    return out;
}

class BatchRun {
public:
    BatchRun(ByteSink& output, ByteSink& diagnostics, const BatchSettings& settings)
        : output_(output), diagnostics_(diagnostics), settings_(settings) {}

    // The worker reads the batches, the column map and the settings: it is joined before any of
    // them goes, whichever way the run ends.
    ~BatchRun() { WaitForWorkers(); }

    int Run(ByteSource& input) {
        const auto chunk = std::make_unique<char[]>(kReadChunkSize);
        bool first = true;
        for (bool last = false; !last;) {
            const std::size_t count = input.Read(chunk.get(), kReadChunkSize);
            if (input.Failed()) {
                if (count > 0 && decoder_ && !Feed(std::string_view(chunk.get(), count), false))
                    return Stop();
                Fail(ReadErrorMessage(reader_.CurrentLine()));
                return Stop();
            }
            last = count < kReadChunkSize;
            if (first) {
                first = false;
                if (count == 0 && last)
                    break;
                if (!ChooseEncoding(std::string_view(chunk.get(), count), last))
                    return Stop();
            }
            if (!Feed(std::string_view(chunk.get(), count), last))
                return Stop();
        }
        reader_.EndInput();
        if (!TakeRecords())
            return Stop();
        FinishQueuedRows();
        ReportProgress();
        if (writer_ && !writer_->Flush())
            return Stop();
        return 0;
    }

private:
    bool ChooseEncoding(std::string_view start, bool wholeInput) {
        TextEncoding encoding = TextEncoding::Utf8;
        switch (settings_.inputEncoding) {
        case InputEncodingChoice::Utf8: break;
        case InputEncodingChoice::Cp932: encoding = TextEncoding::Cp932; break;
        case InputEncodingChoice::Detect: {
            // From the start only: bytes further on are the decoder's to report, with the rows
            // before them written.
            const Detection detection = DetectEncoding(start.substr(0, kDetectionSize),
                                                       wholeInput && start.size() <= kDetectionSize);
            if (!detection.encoding) {
                Fail(UnknownEncodingMessage(detection.badLine, detection.badByte));
                return false;
            }
            encoding = *detection.encoding;
            break;
        }
        }
        decoderEncoding_ = encoding;
        decoder_ = std::make_unique<InputDecoder>(encoding);
        if (!decoder_->Available()) {
            Fail(std::string(kNoCp932Message));
            return false;
        }
        return true;
    }

    // Decodes a chunk and takes every record it completes; false when the run must stop.
    bool Feed(std::string_view bytes, bool last) {
        decoded_.clear();
        const bool decoded = decoder_->Decode(bytes, decoded_, last);
        reader_.Feed(decoded_);
        if (!TakeRecords())
            return false;
        if (!decoded) {
            Fail(UndecodableByteMessage(decoder_->BadLine(), EncodingName(decoderEncoding_),
                                        decoder_->BadByte(),
                                        settings_.inputEncoding == InputEncodingChoice::Detect));
            return false;
        }
        return true;
    }

    // Takes every record the reader can give; false when the run must stop.
    bool TakeRecords() {
        while (reader_.Next() == CsvReader::Step::Record) {
            const CsvRecord& record = reader_.Record();
            if (record.Quotes() == QuoteUse::Unterminated) {
                Fail(UnterminatedQuoteMessage(record.Line()));
                return false;
            }
            if (!writer_) {
                if (!ReadHeader(record))
                    return false;
            } else {
                QueueRow(record);
            }
            if (writer_ && writer_->Failed())
                return false;
        }
        return true;
    }

    bool ReadHeader(const CsvRecord& header) {
        const HeaderMapping mapping = MapHeader(header);
        if (!mapping.problem.empty()) {
            Fail(LinePrefix(header.Line()) + mapping.problem);
            return false;
        }
        columns_ = mapping.columns;

        const bool inputMark = decoder_->ByteOrderMark();
        LineEnd inputLineEnd = LineEnd::Lf;
        if (header.End() == RecordEnd::CrLf)
            inputLineEnd = LineEnd::CrLf;
        else if (header.End() == RecordEnd::Cr)
            inputLineEnd = LineEnd::Cr;
        const OutputFormat format =
            ResolveOutput(settings_, {decoderEncoding_, inputMark, inputLineEnd});
        writer_ = std::make_unique<CsvWriter>(output_, format.encoding, format.lineEnd,
                                              format.byteOrderMark);
        outputLineEnd_ = format.lineEnd;
        for (std::size_t field = 0; field < columns_.columnCount; ++field)
            writer_->Cell(header.Field(field));
        for (const ResultColumn& column : kResultColumns)
            writer_->Cell(column.name);
        for (const std::string_view name : kGCategoryColumns)
            writer_->Cell(name);
        for (const GuidelineResultEntry& entry : kGuidelineResults)
            writer_->Cell(entry.name);
        writer_->Cell(kErrorColumn);
        writer_->Cell(kWarningColumn);
        writer_->EndRow();

        ReportMapping(header, inputMark, header.End() == RecordEnd::None ? "" : LineEndName(inputLineEnd));
        return true;
    }

    // One line on standard error: what was read and which header cell each input came from.
    void ReportMapping(const CsvRecord& header, bool byteOrderMark, std::string_view lineEnd) {
        std::string line =
            ReadReportStart(settings_.inputName, EncodingName(decoderEncoding_), byteOrderMark, lineEnd);
        line += MappingReport(header, columns_);
        line += '\n';
        diagnostics_.Write(line);
    }

    // Rows are calculated in batches: while worker threads calculate one batch, this thread
    // reads the next, then helps with what is left of the first and writes it out in input
    // order while the workers go on with the next. Two batches of bounded rows and bytes are all
    // the rows ever held. Without threads, this thread calculates each batch when it is written.
    //
    // A batch keeps its records in one buffer (bytes and field ends one after the other), and
    // each claim of rows is formatted by the thread that calculates it into an output buffer of
    // its own: the buffers are written out one after the other, so the order is the input's.
    struct QueuedRow {
        std::size_t textBegin;
        std::size_t fieldBegin;
        std::size_t fieldCount;
        std::uint64_t line;
        QuoteUse quotes;
        bool emptyLine;
    };

    struct RowBatch {
        std::string text;
        std::vector<std::size_t> fieldEnds;
        std::vector<QueuedRow> rows;
        std::array<RowBuffer, (kBatchRows + kClaimRows - 1) / kClaimRows> outputs;
        std::atomic<std::size_t> nextToCalculate{0};  // rows are claimed kClaimRows at a time

        // Empties the batch; memory a huge record made grow is given back.
        void Clear() {
            text.clear();
            fieldEnds.clear();
            rows.clear();
            if (text.capacity() > kBatchBytes)
                std::string().swap(text);
            if (fieldEnds.capacity() > kBatchBytes / sizeof(std::size_t))
                std::vector<std::size_t>().swap(fieldEnds);
            for (RowBuffer& output : outputs)
                output.Trim(kBatchBytes / 4);
        }
    };

    void QueueRow(const CsvRecord& record) {
        RowBatch& batch = *filling_;
        const std::string_view bytes = record.Bytes();
        const std::vector<std::size_t>& ends = record.FieldEnds();
        batch.rows.push_back({batch.text.size(), batch.fieldEnds.size(), ends.size(), record.Line(),
                              record.Quotes(), record.IsEmptyLine()});
        batch.text.append(bytes);
        batch.fieldEnds.insert(batch.fieldEnds.end(), ends.begin(), ends.end());
        if (batch.rows.size() == kBatchRows || batch.text.size() + batch.fieldEnds.size() >= kBatchBytes)
            HandOverBatch();
    }

    bool Threaded() const { return TOVALIX_BATCH_THREADS && settings_.useWorkerThread; }

    // Worker threads beside this one: as the settings say, else one fewer than the cores (this
    // thread helps when it has nothing else to do), at least one.
    std::size_t WorkerCount() const {
#if TOVALIX_BATCH_THREADS
        if (!Threaded())
            return 0;
        if (settings_.workerThreads > 0)
            return settings_.workerThreads;
        const unsigned cores = std::thread::hardware_concurrency();
        return cores > 2 ? cores - 1 : 1;
#else
        return 0;
#endif
    }

    void WaitForWorkers() {
#if TOVALIX_BATCH_THREADS
        for (std::future<void>& worker : inFlightWorkers_)
            if (worker.valid())
                worker.get();
        inFlightWorkers_.clear();
#endif
    }

    // Finishes the batch in flight, starts the workers on the one just filled, and writes the
    // finished one while they run. A batch of huge records is written first instead, so that
    // two of them and their outputs are never held at once.
    void HandOverBatch() {
        RowBatch* const finished = inFlight_;
        bool written = false;
        if (finished != nullptr) {
            CalculateShare(*finished);
            WaitForWorkers();
            if (finished->text.size() + finished->fieldEnds.size() >= kBatchBytes) {
                WriteBatch(*finished);
                written = true;
            }
        }
        inFlight_ = nullptr;
        if (!filling_->rows.empty()) {
            inFlight_ = filling_;
            inFlight_->nextToCalculate = 0;
#if TOVALIX_BATCH_THREADS
            // Calculate sets the floating-point setting it needs on whatever thread runs it.
            for (std::size_t worker = 0; worker < workerCount_; ++worker)
                inFlightWorkers_.push_back(std::async(std::launch::async, [this, batch = inFlight_] {
                    CalculateShare(*batch);
                }));
#endif
        }
        if (finished != nullptr && !written)
            WriteBatch(*finished);
        filling_ = inFlight_ == &batches_[0] ? &batches_[1] : &batches_[0];
    }

    void WriteBatch(RowBatch& batch) {
        const std::size_t claims = (batch.rows.size() + kClaimRows - 1) / kClaimRows;
        for (std::size_t claim = 0; claim < claims; ++claim)
            writer_->Rows(batch.outputs[claim].View());
        rowsDone_ += batch.rows.size();
        batch.Clear();
        ReportProgress();
    }

    void ReportProgress() const {
        if (settings_.onProgress)
            settings_.onProgress(rowsDone_);
    }

    // Calculates and writes every row queued so far.
    void FinishQueuedRows() {
        HandOverBatch();  // the partly filled batch goes in flight, the one before is written
        HandOverBatch();  // and then that one
    }

    void CalculateShare(RowBatch& batch) const {
        const std::size_t count = batch.rows.size();
        if (batch.nextToCalculate.load(std::memory_order_relaxed) >= count)
            return;
        RowFormatter formatter(columns_, settings_.decimalSeparator, outputLineEnd_);
        for (std::size_t begin; (begin = batch.nextToCalculate.fetch_add(kClaimRows)) < count;) {
            const std::size_t end = std::min(begin + kClaimRows, count);
            RowBuffer& out = batch.outputs[begin / kClaimRows];
            out.Clear();
            for (std::size_t i = begin; i < end; ++i) {
                const QueuedRow& row = batch.rows[i];
                formatter.Append(CsvRecordView(batch.text.data() + row.textBegin,
                                               batch.fieldEnds.data() + row.fieldBegin,
                                               row.fieldCount, row.line, row.quotes, row.emptyLine),
                                 out);
            }
        }
    }

    void Fail(std::string message) { failure_ = std::move(message); }

    // Writes the rows taken so far and reports why the run ends early.
    int Stop() {
        if (writer_ && !writer_->Failed()) {
            FinishQueuedRows();
            writer_->Flush();
        }
        WaitForWorkers();
        ReportProgress();
        std::string message(kProgramPrefix);
        if (writer_ && writer_->Failed())
            message += kOutputWriteFailed;
        else
            message += settings_.inputName + ": " + failure_;
        message += '\n';
        diagnostics_.Write(message);
        diagnostics_.Flush();
        return 1;
    }

    ByteSink& output_;
    ByteSink& diagnostics_;
    const BatchSettings& settings_;
    std::unique_ptr<InputDecoder> decoder_;
    TextEncoding decoderEncoding_ = TextEncoding::Utf8;
    std::string decoded_;
    CsvReader reader_;
    std::unique_ptr<CsvWriter> writer_;  // made when the header has been read
    std::array<RowBatch, 2> batches_;
    RowBatch* filling_ = &batches_[0];
    RowBatch* inFlight_ = nullptr;
#if TOVALIX_BATCH_THREADS
    std::vector<std::future<void>> inFlightWorkers_;
#endif
    std::size_t workerCount_ = WorkerCount();
    LineEnd outputLineEnd_ = LineEnd::Lf;
    ColumnMap columns_;
    std::size_t rowsDone_ = 0;
    std::string failure_;
};

}  // namespace

bool BatchThreadsBuiltIn() { return TOVALIX_BATCH_THREADS != 0; }

int RunBatch(ByteSource& input, ByteSink& output, ByteSink& diagnostics,
             const BatchSettings& settings) {
    return BatchRun(output, diagnostics, settings).Run(input);
}

int WriteTemplate(ByteSink& output, ByteSink& diagnostics, const BatchSettings& settings) {
    const OutputFormat format =
        ResolveOutput(settings, {TextEncoding::Utf8, true, LineEnd::CrLf});
    CsvWriter writer(output, format.encoding, format.lineEnd, format.byteOrderMark);
    for (const InputColumn& column : kInputColumns)
        writer.Cell(column.templateName);
    writer.EndRow();
    if (!writer.Flush()) {
        diagnostics.Write(std::string(kProgramPrefix) + std::string(kOutputWriteFailed) + "\n");
        return 1;
    }
    return 0;
}

}  // namespace tovalix::batch
