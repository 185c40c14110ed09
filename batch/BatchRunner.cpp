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
#include <limits>
#include <memory>
#include <vector>

#ifndef TOVALIX_BATCH_THREADS
#define TOVALIX_BATCH_THREADS 0
#endif
#if TOVALIX_BATCH_THREADS
#include <condition_variable>
#include <mutex>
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

    // The workers read the batches, the column map and the settings: they are joined before any
    // of them goes, whichever way the run ends.
    ~BatchRun() { StopWorkers(); }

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
            Fail(NoCp932Message(false));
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

    // Rows are calculated in batches by a few worker threads that live as long as the run,
    // while this thread reads the next batches and writes the finished ones in input order. A
    // ring of kBatches batches of bounded rows and bytes is all the rows ever held: when it is
    // full, this thread helps with the oldest batch and writes it. A worker that is held up
    // (the machine is shared) only holds up its own claim of rows, not the reading and the
    // other batches. Without threads, this thread calculates each batch when the ring is full
    // and at the end.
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

    // A batch not handed over answers every claim with no rows.
    static constexpr std::size_t kNotHandedOver = std::numeric_limits<std::size_t>::max() / 2;

    struct RowBatch {
        std::string text;
        std::vector<std::size_t> fieldEnds;
        std::vector<QueuedRow> rows;
        std::array<RowBuffer, (kBatchRows + kClaimRows - 1) / kClaimRows> outputs;
        std::atomic<std::size_t> nextToCalculate{kNotHandedOver};  // claimed kClaimRows at a time
        std::atomic<std::size_t> count{0};       // rows handed over
        std::atomic<std::size_t> calculated{0};  // rows calculated and formatted
        std::atomic<std::size_t> sequence{0};    // the order it was handed over in

        std::size_t Bytes() const { return text.size() + fieldEnds.size(); }
        bool Done() const { return calculated.load(std::memory_order_acquire) == count.load(std::memory_order_relaxed); }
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
    static constexpr std::size_t kBatches = 4;

    RowBatch& Filling() { return batches_[handedOver_ % kBatches]; }

    void QueueRow(const CsvRecord& record) {
        RowBatch& batch = Filling();
        const std::string_view bytes = record.Bytes();
        const std::vector<std::size_t>& ends = record.FieldEnds();
        batch.rows.push_back({batch.text.size(), batch.fieldEnds.size(), ends.size(), record.Line(),
                              record.Quotes(), record.IsEmptyLine()});
        batch.text.append(bytes);
        batch.fieldEnds.insert(batch.fieldEnds.end(), ends.begin(), ends.end());
        if (batch.rows.size() == kBatchRows || batch.Bytes() >= kBatchBytes)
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

    // Hands the filled batch to the workers, then writes every batch that is done; when the
    // ring is full, or the batch holds huge records (so that two of them and their outputs are
    // never held at once), first finishes the oldest.
    void HandOverBatch() {
        RowBatch& batch = Filling();
        if (!batch.rows.empty()) {
            const bool huge = batch.Bytes() >= kBatchBytes;
            batch.calculated.store(0, std::memory_order_relaxed);
            batch.count.store(batch.rows.size(), std::memory_order_relaxed);
            batch.sequence.store(handedOver_, std::memory_order_relaxed);
            batch.nextToCalculate.store(0, std::memory_order_release);
            ++handedOver_;
            StartOrWakeWorkers();
            if (huge)
                FinishAll();
            else if (handedOver_ - written_ == kBatches)
                FinishOldest();
        }
        WriteDoneBatches();
    }

    // Calculates and writes every row queued so far.
    void FinishQueuedRows() {
        HandOverBatch();
        FinishAll();
    }

    void FinishAll() {
        while (written_ < handedOver_)
            FinishOldest();
    }

    // Helps with the oldest batch until it is done, and writes it.
    void FinishOldest() {
        RowBatch& oldest = batches_[written_ % kBatches];
        CalculateShare(oldest, MainFormatter());
#if TOVALIX_BATCH_THREADS
        if (!oldest.Done()) {
            std::unique_lock<std::mutex> lock(mutex_);
            batchDone_.wait(lock, [&oldest] { return oldest.Done(); });
        }
#endif
        WriteDoneBatches();
    }

    void WriteDoneBatches() {
        while (written_ < handedOver_) {
            RowBatch& batch = batches_[written_ % kBatches];
            if (!batch.Done())
                return;
            batch.nextToCalculate.store(kNotHandedOver, std::memory_order_relaxed);
            const std::size_t claims = (batch.rows.size() + kClaimRows - 1) / kClaimRows;
            for (std::size_t claim = 0; claim < claims; ++claim)
                writer_->Rows(batch.outputs[claim].View());
            rowsDone_ += batch.rows.size();
            batch.Clear();
            ++written_;
            ReportProgress();
        }
    }

    void ReportProgress() const {
        if (settings_.onProgress)
            settings_.onProgress(rowsDone_);
    }

    RowFormatter& MainFormatter() {
        if (!mainFormatter_)
            mainFormatter_ = std::make_unique<RowFormatter>(columns_, settings_.decimalSeparator,
                                                            outputLineEnd_);
        return *mainFormatter_;
    }

    // Calculates claims of `batch` until none is left; true when it calculated any.
    bool CalculateShare(RowBatch& batch, RowFormatter& formatter) {
        bool any = false;
        for (;;) {
            const std::size_t begin = batch.nextToCalculate.fetch_add(kClaimRows, std::memory_order_acq_rel);
            const std::size_t count = batch.count.load(std::memory_order_relaxed);
            if (begin >= count)
                return any;
            any = true;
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
            if (batch.calculated.fetch_add(end - begin, std::memory_order_acq_rel) + (end - begin) ==
                count) {
#if TOVALIX_BATCH_THREADS
                // Under the lock, so that a thread about to wait sees it or is woken.
                const std::lock_guard<std::mutex> lock(mutex_);
                batchDone_.notify_all();
#endif
            }
        }
    }

#if TOVALIX_BATCH_THREADS
    void StartOrWakeWorkers() {
        if (workerCount_ == 0)
            return;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            ++generation_;
        }
        if (workers_.empty()) {
            // Calculate sets the floating-point setting it needs on whatever thread runs it.
            for (std::size_t i = 0; i < workerCount_; ++i)
                workers_.emplace_back([this] { WorkerLoop(); });
        } else {
            workAvailable_.notify_all();
        }
    }

    // A worker: whenever batches are handed over, calculates claims of them, oldest first.
    void WorkerLoop() {
        RowFormatter formatter(columns_, settings_.decimalSeparator, outputLineEnd_);
        std::uint64_t seen = 0;
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(mutex_);
                workAvailable_.wait(lock, [&] { return stopping_ || generation_ != seen; });
                if (stopping_)
                    return;
                seen = generation_;
            }
            // The oldest batch with rows left first, as it is the next to be written.
            for (;;) {
                RowBatch* oldest = nullptr;
                for (RowBatch& batch : batches_)
                    if (batch.nextToCalculate.load(std::memory_order_acquire) <
                            batch.count.load(std::memory_order_relaxed) &&
                        (oldest == nullptr || batch.sequence.load(std::memory_order_relaxed) <
                                                  oldest->sequence.load(std::memory_order_relaxed)))
                        oldest = &batch;
                if (oldest == nullptr)
                    break;
                CalculateShare(*oldest, formatter);
            }
        }
    }

    void StopWorkers() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        workAvailable_.notify_all();
        for (std::thread& worker : workers_)
            worker.join();
        workers_.clear();
    }
#else
    void StartOrWakeWorkers() {}
    void StopWorkers() {}
#endif

    void Fail(std::string message) { failure_ = std::move(message); }

    // Writes the rows taken so far and reports why the run ends early.
    int Stop() {
        if (writer_ && !writer_->Failed()) {
            FinishQueuedRows();
            writer_->Flush();
        }
        StopWorkers();
        ReportProgress();
        std::string message(kProgramPrefix);
        if (writer_ && writer_->Failed())
            message += writer_->FailureMessage();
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
    std::array<RowBatch, kBatches> batches_;
    std::size_t handedOver_ = 0;  // batches handed over so far; the next is filled
    std::size_t written_ = 0;     // batches written so far
    std::unique_ptr<RowFormatter> mainFormatter_;
#if TOVALIX_BATCH_THREADS
    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable workAvailable_;  // a batch was handed over, or the run ends
    std::condition_variable batchDone_;      // a batch was calculated
    std::uint64_t generation_ = 0;           // batches handed over, as the workers see them
    bool stopping_ = false;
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
        diagnostics.Write(std::string(kProgramPrefix) + writer.FailureMessage() + "\n");
        return 1;
    }
    return 0;
}

}  // namespace tovalix::batch
