// The batch pipeline: chunks in, decoded and split into records, the header mapped (Columns.h),
// rows calculated in batches by the row function (BatchRow.h) on the ring's threads
// (WorkerRing.h) and written out in input order.
#include "BatchRunner.h"

#include "BatchRow.h"
#include "Columns.h"
#include "Course.h"
#include "CsvReader.h"
#include "CsvWriter.h"
#include "Encoding.h"
#include "Messages.h"
#include "RowNotes.h"
#include "WorkerRing.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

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
    BatchRun(ByteSink& output, ByteSink& diagnostics, const BatchSettings& settings,
             const std::optional<ColumnMap>& headerless)
        : output_(output), diagnostics_(diagnostics), settings_(settings), headerless_(headerless),
          ring_(WorkerRing::WorkerCount(settings.useWorkerThread, settings.workerThreads), kClaimRows,
                [this](std::size_t slot, std::size_t begin, std::size_t end, std::size_t thread) {
                    CalculateClaim(batches_[slot], begin, end, Formatter(thread));
                },
                [this](std::size_t slot) { TakeBatch(batches_[slot]); }),
          keepText_(!settings.noHeader) {}

    // The workers read the batches, the column map and the settings: they are joined before any
    // of them goes, whichever way the run ends.
    ~BatchRun() { ring_.Stop(); }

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
        if (phase_ == Phase::Visits && !WriteVisitRows())
            return Stop();
        ReportProgress();
        if (writer_ && !writer_->Flush())
            return Stop();
        if (settings_.courseSummary != nullptr && !WriteCourseSummary())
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
        if (keepText_)
            visitText_ += decoded_;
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
            if (phase_ == Phase::VisitRows) {
                // The second reading: the header again, then the rows the first one took.
                if (skipHeader_)
                    skipHeader_ = false;
                else if (queuedRows_ < visits_.size())
                    QueueRow(record);
                continue;
            }
            if (record.Quotes() == QuoteUse::Unterminated) {
                Fail(UnterminatedQuoteMessage(record.Line()));
                return false;
            }
            if (!writer_) {
                if (!(headerless_ ? StartWithoutHeader(record) : ReadHeader(record)))
                    return false;
                if (headerless_)
                    QueueRow(record);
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
        if (IsVisitTable(columns_)) {
            phase_ = Phase::Visits;
        } else {
            keepText_ = false;
            std::string().swap(visitText_);
        }

        StartWriter(header);
        for (std::size_t field = 0; field < columns_.columnCount; ++field)
            writer_->Cell(header.Field(field));
        for (const AddedColumn& column : kAddedColumns)
            if (Added(column, phase_ == Phase::Visits))
                writer_->Cell(column.name);
        writer_->EndRow();

        ReportMapping(header, decoder_->ByteOrderMark(),
                      header.End() == RecordEnd::None ? "" : LineEndName(InputLineEnd(header)));
        return true;
    }

    // Pipe mode: the columns are named by position, every record is a row, nothing is reported.
    bool StartWithoutHeader(const CsvRecord& first) {
        columns_ = *headerless_;
        keepText_ = false;
        StartWriter(first);
        return true;
    }

    static LineEnd InputLineEnd(const CsvRecord& record) {
        if (record.End() == RecordEnd::CrLf)
            return LineEnd::CrLf;
        if (record.End() == RecordEnd::Cr)
            return LineEnd::Cr;
        return LineEnd::Lf;
    }

    // The writer, in the output format the settings give for what the first record showed.
    void StartWriter(const CsvRecord& first) {
        const OutputFormat format = ResolveOutput(
            settings_, {decoderEncoding_, decoder_->ByteOrderMark(), InputLineEnd(first)});
        writer_ = std::make_unique<CsvWriter>(output_, format.encoding, format.lineEnd,
                                              format.byteOrderMark);
        outputLineEnd_ = format.lineEnd;
        outputFormat_ = format;
    }

    // One line on standard error: what was read and which header cell each input came from.
    void ReportMapping(const CsvRecord& header, bool byteOrderMark, std::string_view lineEnd) {
        std::string line =
            ReadReportStart(settings_.inputName, EncodingName(decoderEncoding_), byteOrderMark, lineEnd);
        line += MappingReport(header, columns_);
        line += '\n';
        diagnostics_.Write(line);
    }

    // Rows are calculated in batches on the ring's threads while this thread reads the next
    // batches and writes the finished ones in input order. A batch keeps its records in one
    // buffer (bytes and field ends one after the other), and each claim of rows is formatted by
    // the thread that calculates it into an output buffer of its own: the buffers are written out
    // one after the other, so the order is the input's.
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
        std::size_t firstRow = 0;  // the number of its first row in the table
        // The first reading of a table of visits: each row's visit and the notes on it, and its
        // id cell (in `text`).
        std::vector<Visit> visits;
        std::vector<std::uint8_t> visitNotes;
        std::vector<std::string_view> ids;
        std::array<RowBuffer, (kBatchRows + kClaimRows - 1) / kClaimRows> outputs;

        std::size_t Bytes() const { return text.size() + fieldEnds.size(); }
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

    RowBatch& Filling() { return batches_[ring_.Filling()]; }

    void QueueRow(const CsvRecord& record) {
        RowBatch& batch = Filling();
        if (batch.rows.empty())
            batch.firstRow = queuedRows_;
        ++queuedRows_;
        const std::string_view bytes = record.Bytes();
        const std::vector<std::size_t>& ends = record.FieldEnds();
        batch.rows.push_back({batch.text.size(), batch.fieldEnds.size(), ends.size(), record.Line(),
                              record.Quotes(), record.IsEmptyLine()});
        batch.text.append(bytes);
        batch.fieldEnds.insert(batch.fieldEnds.end(), ends.begin(), ends.end());
        if (batch.rows.size() == kBatchRows || batch.Bytes() >= kBatchBytes)
            HandOverBatch();
    }

    // Hands the filled batch to the ring; a batch of huge records is finished at once, so that
    // two of them and their outputs are never held together.
    void HandOverBatch() {
        RowBatch& batch = Filling();
        if (phase_ == Phase::Visits) {
            batch.visits.resize(batch.rows.size());
            batch.visitNotes.resize(batch.rows.size());
            batch.ids.resize(batch.rows.size());
        }
        ring_.HandOver(batch.rows.size(), batch.Bytes() >= kBatchBytes);
    }

    // Calculates and writes every row queued so far.
    void FinishQueuedRows() {
        HandOverBatch();
        ring_.FinishAll();
    }

    // One formatter for each of the ring's threads, made on first use by the thread itself.
    RowFormatter& Formatter(std::size_t thread) {
        std::unique_ptr<RowFormatter>& formatter = formatters_[thread];
        if (!formatter)
            formatter = std::make_unique<RowFormatter>(columns_, settings_.decimalSeparator, outputLineEnd_);
        return *formatter;
    }

    void CalculateClaim(RowBatch& batch, std::size_t begin, std::size_t end, RowFormatter& formatter) {
        RowBuffer& out = batch.outputs[begin / kClaimRows];
        out.Clear();
        for (std::size_t i = begin; i < end; ++i) {
            const QueuedRow& row = batch.rows[i];
            const CsvRecordView record(batch.text.data() + row.textBegin,
                                       batch.fieldEnds.data() + row.fieldBegin, row.fieldCount,
                                       row.line, row.quotes, row.emptyLine);
            switch (phase_) {
            case Phase::Rows: formatter.Append(record, out); break;
            case Phase::Visits:
                batch.visits[i] = formatter.ReadVisit(record, batch.ids[i], batch.visitNotes[i], today_);
                break;
            case Phase::VisitRows: formatter.Append(record, out, &courses_[batch.firstRow + i]); break;
            }
        }
    }

    void TakeBatch(RowBatch& batch) {
        if (phase_ == Phase::Visits)
            TakeVisits(batch);
        else
            WriteBatch(batch);
    }

    // The first reading of a table of visits: each visit gets its patient's number, in order of
    // first appearance, and nothing is written yet.
    void TakeVisits(RowBatch& batch) {
        for (std::size_t i = 0; i < batch.rows.size(); ++i) {
            Visit& visit = batch.visits[i];
            if (visit.dated) {
                const auto [entry, added] =
                    patientOf_.try_emplace(std::string(batch.ids[i]), static_cast<std::uint32_t>(patientIds_.size()));
                if (added)
                    patientIds_.push_back(entry->first);
                visit.patient = entry->second;
            }
            visits_.push_back(visit);
            VisitCourse course;
            course.notes = batch.visitNotes[i];
            courses_.push_back(course);
        }
        batch.visits.clear();
        batch.visitNotes.clear();
        batch.ids.clear();
        batch.Clear();
    }

    // Sets every visit against its patient's others, then reads the kept text again and writes
    // each row with its course: the rows the first reading took, no more.
    bool WriteVisitRows() {
        patientCourses_ = CalculateCourses(visits_, static_cast<std::uint32_t>(patientIds_.size()), courses_);
        phase_ = Phase::VisitRows;
        reader_ = CsvReader();
        queuedRows_ = 0;
        skipHeader_ = true;
        const std::string_view text = visitText_;
        for (std::size_t at = 0; at < text.size() && queuedRows_ < visits_.size(); at += kReadChunkSize) {
            reader_.Feed(text.substr(at, kReadChunkSize));
            if (!TakeRecords())
                return false;
        }
        reader_.EndInput();
        if (!TakeRecords())
            return false;
        FinishQueuedRows();
        std::string().swap(visitText_);
        return !writer_->Failed();
    }

    // One row per patient, in order of first appearance, in the main output's format.
    bool WriteCourseSummary() {
        if (phase_ != Phase::VisitRows) {
            Fail(std::string(kCourseSummaryWithoutVisitsMessage));
            return false;
        }
        CsvWriter writer(*settings_.courseSummary, outputFormat_.encoding, outputFormat_.lineEnd,
                         outputFormat_.byteOrderMark);
        for (const std::string_view name : kCourseSummaryColumns)
            writer.Cell(name);
        writer.EndRow();
        const Utf8Char separator(settings_.decimalSeparator);
        const auto oneDecimal = [&](double value) { return std::string(FormatFixedText(value, 1, separator).View()); };
        for (std::size_t patient = 0; patient < patientIds_.size(); ++patient) {
            const PatientCourse& p = patientCourses_[patient];
            writer.Cell(patientIds_[patient]);
            writer.Cell(std::to_string(p.visits));
            writer.Cell(DateText(p.firstDay));
            writer.Cell(DateText(p.lastDay));
            writer.Cell(std::to_string(p.lastDay - p.firstDay));
            writer.Cell(p.hasEgfr ? oneDecimal(p.firstEgfr) : "");
            writer.Cell(p.hasEgfr ? oneDecimal(p.lastEgfr) : "");
            writer.Cell(p.hasEgfr && p.firstEgfr > 0 ? ChangeText(p.change, settings_.decimalSeparator) : "");
            writer.Cell(p.slope ? oneDecimal(*p.slope) : "");
            writer.Cell(p.hasEgfr ? GCategoryText(static_cast<GfrCategory>(p.firstG)) : "");
            writer.Cell(p.hasEgfr ? GCategoryText(static_cast<GfrCategory>(p.lastG)) : "");
            writer.Cell(CourseFlagsText(p.flags));
            writer.EndRow();
        }
        if (!writer.Flush()) {
            Fail(std::string(kCourseSummaryWriteFailed));
            return false;
        }
        return true;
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

    void Fail(std::string message) { failure_ = std::move(message); }

    // Writes the rows taken so far and reports why the run ends early.
    int Stop() {
        if (writer_ && !writer_->Failed()) {
            FinishQueuedRows();
            if (phase_ == Phase::Visits)
                WriteVisitRows();
            writer_->Flush();
        }
        ring_.Stop();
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
    std::unique_ptr<CsvWriter> writer_;  // made when the header (or the first row) has been read
    LineEnd outputLineEnd_ = LineEnd::Lf;
    std::array<RowBatch, WorkerRing::kSlots> batches_;
    std::vector<std::unique_ptr<RowFormatter>> formatters_ =
        std::vector<std::unique_ptr<RowFormatter>>(WorkerRing::WorkerCount(settings_.useWorkerThread, settings_.workerThreads) + 1);
    const std::optional<ColumnMap>& headerless_;
    OutputFormat outputFormat_{};
    // A table of visits (with id and date columns) is read twice: the first reading keeps the
    // decoded text and works out each row's visit on the ring; the course is then set out per
    // patient, and the second reading writes the rows with it.
    enum class Phase { Rows, Visits, VisitRows };
    Phase phase_ = Phase::Rows;
    std::string visitText_;  // the decoded input, while it may be a table of visits
    std::vector<Visit> visits_;
    std::vector<VisitCourse> courses_;
    std::unordered_map<std::string, std::uint32_t> patientOf_;
    std::vector<std::string> patientIds_;
    std::vector<PatientCourse> patientCourses_;
    std::size_t queuedRows_ = 0;  // rows queued in this reading
    bool skipHeader_ = false;
    std::int32_t today_ = settings_.today.value_or(Today());
    WorkerRing ring_;
    bool keepText_;
    ColumnMap columns_;
    std::size_t rowsDone_ = 0;
    std::string failure_;
};

}  // namespace

bool BatchThreadsBuiltIn() { return WorkerRing::ThreadsBuiltIn(); }

int RunBatch(ByteSource& input, ByteSink& output, ByteSink& diagnostics,
             const BatchSettings& settings) {
    std::optional<ColumnMap> headerless;
    if (settings.noHeader) {
        const HeaderMapping mapping = MapColumnList(settings.columnList);
        if (!mapping.problem.empty()) {
            diagnostics.Write(std::string(kProgramPrefix) + mapping.problem + "\n");
            diagnostics.Flush();
            return 1;
        }
        headerless = mapping.columns;
    }
    return BatchRun(output, diagnostics, settings, headerless).Run(input);
}

int WriteTemplate(ByteSink& output, ByteSink& diagnostics, const BatchSettings& settings) {
    const OutputFormat format =
        ResolveOutput(settings, {TextEncoding::Utf8, true, LineEnd::CrLf});
    CsvWriter writer(output, format.encoding, format.lineEnd, format.byteOrderMark);
    for (const InputColumn& column : kInputColumns)
        if (!column.templateName.empty())
            writer.Cell(column.templateName);
    writer.EndRow();
    if (!writer.Flush()) {
        diagnostics.Write(std::string(kProgramPrefix) + writer.FailureMessage() + "\n");
        return 1;
    }
    return 0;
}

}  // namespace tovalix::batch
