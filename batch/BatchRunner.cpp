// The batch run, and its one reading: chunks in, decoded and split into records, the header
// mapped (Columns.h), rows calculated in batches by the row function (RowFormatter.h) on the
// ring's threads (WorkerRing.h) and written out in input order. It takes the tables of visits
// (read twice) and any table whose start the blocks (BlockRun.h) leave to it.
#include "BatchRunner.h"

#include "BatchOutput.h"
#include "BlockRun.h"
#include "RowFormatter.h"
#include "Columns.h"
#include "Course.h"
#include "CourseSummary.h"
#include "CsvReader.h"
#include "CsvWriter.h"
#include "Encoding.h"
#include "CliMessages.h"
#include "RowNotes.h"
#include "WorkerRing.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <unordered_set>
#include <vector>

namespace tovalix::batch {

namespace {

// Rows calculated together, and how many rows a thread claims at a time.
constexpr std::size_t kBatchRows = 4096;
constexpr std::size_t kBatchBytes = 4 * 1024 * 1024;
constexpr std::size_t kClaimRows = 64;

class BatchRun {
public:
    BatchRun(ByteSource& input, ByteSink& output, ByteSink& diagnostics, const BatchSettings& settings,
             const std::optional<ColumnMap>& headerless)
        : input_(input), output_(output), diagnostics_(diagnostics), settings_(settings), headerless_(headerless),
          ring_(WorkerRing::WorkerCount(settings.useWorkerThread, settings.workerThreads), kClaimRows,
                [this](std::size_t slot, std::size_t begin, std::size_t end, std::size_t thread) {
                    CalculateClaim(batches_[slot], begin, end, Formatter(thread));
                },
                [this](std::size_t slot) { TakeBatch(batches_[slot]); }) {}

    // The workers read the batches, the column map and the settings: they are joined before any
    // of them goes, whichever way the run ends.
    ~BatchRun() { ring_.Stop(); }

    int Run() {
        if (!ReadThrough())
            return Stop();
        if (restart_) {
            // A patient's rows apart from each other: the table is read for its visits first.
            if (!ReadAgain(Phase::Visits) || !ReadThrough())
                return Stop();
        }
        FinishQueuedRows();
        if (phase_ == Phase::GroupCheck && !WritePatientRows())
            return Stop();
        if (phase_ == Phase::Visits && !WriteVisitRows())
            return Stop();
        ReportProgress();
        if (writer_ && !writer_->Flush())
            return Stop();
        if (settings_.courseSummary != nullptr && !FinishCourseSummary())
            return Stop();
        return 0;
    }

private:
    // A table of visits (with id and date columns) is read twice, for each row's course depends
    // on the patient's other visits. When the input can be read again and each patient's rows
    // come together (sorted by patient, say), the first reading only checks that, and the second
    // works out and writes one patient at a time: nothing but the largest patient is held.
    // Otherwise the first reading works out every row's visit and keeps the decoded text (when
    // the input cannot be read again), the course is set out per patient, and the second reading
    // writes the rows with it.
    enum class Phase {
        Rows,         // not a table of visits
        GroupCheck,   // first reading: do each patient's rows come together?
        PatientRows,  // second reading: one patient at a time
        Visits,       // first reading: every row's visit
        Courses,      // between the readings: every patient's course
        VisitRows,    // second reading: the rows with their courses
    };

    bool SecondReading() const { return phase_ == Phase::PatientRows || phase_ == Phase::VisitRows; }

    // Reads the input to its end, through the decoder and the CSV reader; a second reading stops
    // once it has the rows of the first. False when the run must stop.
    bool ReadThrough() {
        if (!chunk_)
            chunk_ = std::make_unique<char[]>(kReadChunkSize);
        const bool first = decoder_ == nullptr;
        for (bool last = false; !last && !restart_;) {
            if (SecondReading() && queuedRows_ >= rowsToTake_)
                return true;
            const std::size_t count = input_.Read(chunk_.get(), kReadChunkSize);
            if (input_.Failed()) {
                if (count > 0 && decoder_ && !Feed(std::string_view(chunk_.get(), count), false))
                    return false;
                Fail(ReadErrorMessage(reader_.CurrentLine()));
                return false;
            }
            last = count < kReadChunkSize;
            if (first && !decoder_) {
                if (count == 0 && last)
                    return true;
                if (!ChooseEncoding(std::string_view(chunk_.get(), count), last))
                    return false;
            }
            if (!Feed(std::string_view(chunk_.get(), count), last))
                return false;
        }
        if (restart_)
            return true;
        reader_.EndInput();
        return TakeRecords();
    }

    // Goes back to the input's start for another reading in `phase`; its header is passed over.
    bool ReadAgain(Phase phase) {
        restart_ = false;
        if (!input_.Rewind()) {
            Fail(ReadErrorMessage(reader_.CurrentLine()));
            return false;
        }
        decoder_ = std::make_unique<InputDecoder>(decoderEncoding_);
        reader_ = CsvReader();
        phase_ = phase;
        queuedRows_ = 0;
        skipHeader_ = true;
        return true;
    }

    bool ChooseEncoding(std::string_view start, bool wholeInput) {
        Detection detection;
        const std::optional<TextEncoding> chosen = InputEncodingOf(settings_, start, wholeInput, detection);
        if (!chosen) {
            Fail(UnknownEncodingMessage(detection.badLine, detection.badByte));
            return false;
        }
        const TextEncoding encoding = *chosen;
        decoderEncoding_ = encoding;
        decoder_ = std::make_unique<InputDecoder>(encoding);
        if (!decoder_->Available()) {
            Fail(NoCp932Message(false));
            return false;
        }
        return true;
    }

    // Decodes a chunk and takes every record it completes; false when the run must stop. A second
    // reading meets the first one's undecodable byte after the rows it needs, if at all.
    bool Feed(std::string_view bytes, bool last) {
        decoded_.clear();
        const bool decoded = decoder_->Decode(bytes, decoded_, last);
        if (keepText_)
            keptText_.push_back(decoded_);
        reader_.Feed(decoded_);
        if (!TakeRecords())
            return false;
        if (decoded || restart_ || (SecondReading() && queuedRows_ >= rowsToTake_))
            return true;
        if (SecondReading())
            Fail(std::string(kInputChangedMessage));
        else
            Fail(UndecodableByteMessage(decoder_->BadLine(), EncodingName(decoderEncoding_),
                                        decoder_->BadByte(),
                                        settings_.inputEncoding == InputEncodingChoice::Detect));
        return false;
    }

    // Takes every record the reader can give; false when the run must stop.
    bool TakeRecords() {
        while (!restart_ && reader_.Next() == CsvReader::Step::Record) {
            const CsvRecord& record = reader_.Record();
            if (skipHeader_) {
                skipHeader_ = false;
                continue;
            }
            if (SecondReading()) {
                // The rows the first reading took, no more.
                if (queuedRows_ < rowsToTake_)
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
            } else if (phase_ == Phase::GroupCheck) {
                if (!ComesWithItsPatient(record))
                    restart_ = true;
                else
                    ++checkedRows_;
            } else {
                QueueRow(record);
            }
            if (writer_ && writer_->Failed())
                return false;
        }
        return true;
    }

    bool ReadHeader(const CsvRecord& header) {
        const HeaderMapping mapping = MapCsvHeader(header);
        if (!mapping.problem.empty()) {
            Fail(LinePrefix(header.Line()) + mapping.problem);
            return false;
        }
        columns_ = mapping.columns;
        const bool visits = IsVisitTable(columns_);
        if (visits)
            phase_ = input_.CanRewind() ? Phase::GroupCheck : Phase::Visits;
        if (phase_ != Phase::Visits) {
            keepText_ = false;
            std::vector<std::string>().swap(keptText_);
        }

        StartWriter(header);
        WriteHeaderRow(*writer_, header, columns_, visits, settings_.equations);
        diagnostics_.Write(
            MappingLine(settings_.inputName, decoderEncoding_, decoder_->ByteOrderMark(), header, columns_));
        return true;
    }

    // Pipe mode: the columns are named by position, every record is a row, nothing is reported.
    bool StartWithoutHeader(const CsvRecord& first) {
        columns_ = *headerless_;
        keepText_ = false;
        StartWriter(first);
        return true;
    }

    // The writer, in the output format the settings give for what the first record showed.
    void StartWriter(const CsvRecord& first) {
        const OutputFormat format = ResolveOutput(
            settings_, {decoderEncoding_, decoder_->ByteOrderMark(), InputLineEnd(first)});
        writer_ = std::make_unique<CsvWriter>(output_, format.encoding, format.lineEnd,
                                              format.byteOrderMark);
        outputLineEnd_ = format.lineEnd;
        outputFormat_ = format;
        if (settings_.observer != nullptr)
            settings_.observer->OutputStarted(format, columns_);
    }

    // Whether the row's patient is the row before's, or one not met before: a row with no id
    // belongs to no patient and ends the one before. (Ids are remembered by their hashes: two
    // ids that share one only send the table the other way, which gives the same rows.)
    bool ComesWithItsPatient(const CsvRecord& record) {
        const std::string_view id = VisitIdOf(record.View(), columns_);
        if (id.empty()) {
            currentId_.clear();
            return true;
        }
        if (id == currentId_)
            return true;
        if (!patientsMet_.insert(std::hash<std::string_view>{}(id)).second)
            return false;
        currentId_.assign(id);
        return true;
    }

    // Rows are calculated in batches on the ring's threads while this thread reads the next
    // batches and writes the finished ones in input order. A batch keeps its records in one
    // buffer (bytes and field ends one after the other), and each claim of rows is formatted by
    // the thread that calculates it into an output buffer of its own: the buffers are written out
    // one after the other, so the order is the input's. Reading a table of visits patient by
    // patient, a batch ends between patients and the ring's units are patients, not rows.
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
        // A table of visits: each row's visit and its id cell (in `text`); the ids' hashes in
        // the first reading of every visit.
        std::vector<Visit> visits;
        std::vector<std::string_view> ids;
        std::vector<std::size_t> idHashes;
        // Patient by patient: where each patient's rows begin, and each row's course and each
        // patient's summary.
        std::vector<std::size_t> patientStarts;
        std::vector<VisitCourse> courses;
        std::vector<PatientCourse> patients;
        std::array<RowBuffer, (kBatchRows + kClaimRows - 1) / kClaimRows> outputs;
        std::array<RowReports, (kBatchRows + kClaimRows - 1) / kClaimRows> reports;  // for the observer

        std::size_t Bytes() const { return text.size() + fieldEnds.size(); }
        // Empties the batch; memory a huge record (or patient) made grow is given back.
        void Clear() {
            text.clear();
            fieldEnds.clear();
            rows.clear();
            patientStarts.clear();
            if (text.capacity() > kBatchBytes)
                std::string().swap(text);
            if (fieldEnds.capacity() > kBatchBytes / sizeof(std::size_t))
                std::vector<std::size_t>().swap(fieldEnds);
            if (rows.capacity() > 2 * kBatchRows) {
                std::vector<QueuedRow>().swap(rows);
                std::vector<Visit>().swap(visits);
                std::vector<std::string_view>().swap(ids);
                std::vector<VisitCourse>().swap(courses);
            }
            for (RowBuffer& output : outputs)
                output.Trim(kBatchBytes / 4);
        }
    };

    RowBatch& Filling() { return batches_[ring_.Filling()]; }

    void QueueRow(const CsvRecord& record) {
        if (phase_ == Phase::PatientRows) {
            // A batch ends only where a patient does.
            const std::string_view id = VisitIdOf(record.View(), columns_);
            if (id.empty() || id != currentId_ || Filling().rows.empty()) {
                if (Filling().rows.size() >= kBatchRows || Filling().Bytes() >= kBatchBytes)
                    HandOverBatch();
                Filling().patientStarts.push_back(Filling().rows.size());
                currentId_.assign(id);
            }
        }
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
        if (phase_ != Phase::PatientRows && (batch.rows.size() == kBatchRows || batch.Bytes() >= kBatchBytes))
            HandOverBatch();
    }

    // Hands the filled batch to the ring; a batch of huge records is finished at once, so that
    // two of them and their outputs are never held together.
    void HandOverBatch() {
        RowBatch& batch = Filling();
        const std::size_t rows = batch.rows.size();
        if (rows == 0)
            return;
        std::size_t units = rows;
        if (phase_ == Phase::Visits || phase_ == Phase::PatientRows) {
            batch.visits.resize(rows);
            batch.ids.resize(rows);
        }
        if (phase_ == Phase::Visits)
            batch.idHashes.resize(rows);
        if (phase_ == Phase::PatientRows) {
            units = batch.patientStarts.size();
            batch.patientStarts.push_back(rows);
            batch.courses.resize(rows);
            batch.patients.resize(units);
        }
        ring_.HandOver(units, batch.Bytes() >= kBatchBytes);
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
            formatter = std::make_unique<RowFormatter>(
                columns_, RowOptions{settings_.decimalSeparator, settings_.equations, settings_.creatinineUnit},
                outputLineEnd_);
        return *formatter;
    }

    static CsvRecordView RecordOf(const RowBatch& batch, std::size_t i) {
        const QueuedRow& row = batch.rows[i];
        return CsvRecordView(batch.text.data() + row.textBegin, batch.fieldEnds.data() + row.fieldBegin,
                             row.fieldCount, row.line, row.quotes, row.emptyLine);
    }

    // Units [begin, end) of the batch: rows, or patients when reading patient by patient or
    // setting out every patient's course.
    void CalculateClaim(RowBatch& batch, std::size_t begin, std::size_t end, RowFormatter& formatter) {
        if (phase_ == Phase::Courses) {
            for (std::size_t patient = begin; patient < end; ++patient)
                patientCourses_[patient] =
                    CalculatePatientCourse(byPatient_->Of(static_cast<std::uint32_t>(patient)), courses_);
            return;
        }
        RowBuffer& out = batch.outputs[begin / kClaimRows];
        out.Clear();
        batch.reports[begin / kClaimRows].Clear();
        if (phase_ == Phase::PatientRows)
            return CalculatePatients(batch, begin, end, formatter, out);
        for (std::size_t i = begin; i < end; ++i) {
            const CsvRecordView record = RecordOf(batch, i);
            switch (phase_) {
            case Phase::Visits:
                batch.visits[i] = formatter.ReadVisit(record, batch.ids[i], today_);
                batch.idHashes[i] = PatientNumbers::Hash(batch.ids[i]);
                continue;
            case Phase::VisitRows: formatter.Append(record, out, &courses_[batch.firstRow + i]); break;
            default: formatter.Append(record, out); break;
            }
            KeepReport(batch, begin, record, formatter);
        }
    }

    // The observer's report of the row the formatter just wrote, told when its claim is written.
    void KeepReport(RowBatch& batch, std::size_t claimBegin, const CsvRecordView& record,
                    const RowFormatter& formatter) const {
        if (settings_.observer != nullptr)
            batch.reports[claimBegin / kClaimRows].Add(record.Line(), formatter.Row(),
                                                       settings_.observer->Columns());
    }

    // Each patient's visits, then their course, then their rows with it.
    void CalculatePatients(RowBatch& batch, std::size_t begin, std::size_t end, RowFormatter& formatter,
                           RowBuffer& out) {
        std::vector<DatedVisit> dated;
        for (std::size_t patient = begin; patient < end; ++patient) {
            const std::size_t first = batch.patientStarts[patient], last = batch.patientStarts[patient + 1];
            dated.clear();
            for (std::size_t i = first; i < last; ++i) {
                batch.visits[i] = formatter.ReadVisit(RecordOf(batch, i), batch.ids[i], today_);
                batch.courses[i] = VisitCourse{};
                batch.courses[i].notes = batch.visits[i].notes;
                if (batch.visits[i].dated)
                    dated.push_back(DatedVisitOf(batch.visits[i], static_cast<std::uint32_t>(i)));
            }
            batch.patients[patient] = CalculatePatientCourse(dated, batch.courses);
            for (std::size_t i = first; i < last; ++i) {
                formatter.Append(RecordOf(batch, i), out, &batch.courses[i]);
                KeepReport(batch, begin, RecordOf(batch, i), formatter);
            }
        }
    }

    void TakeBatch(RowBatch& batch) {
        if (phase_ == Phase::Visits)
            TakeVisits(batch);
        else if (phase_ != Phase::Courses)
            WriteBatch(batch);
    }

    // The first reading of every visit: each visit gets its patient's number, in order of first
    // appearance, and nothing is written yet.
    void TakeVisits(RowBatch& batch) {
        constexpr std::size_t kAhead = 8;  // lookups asked for before they are made
        const std::size_t rows = batch.rows.size();
        for (std::size_t i = 0; i < rows; ++i) {
            if (i + kAhead < rows)
                patients_.Prefetch(batch.idHashes[i + kAhead]);
            Visit& visit = batch.visits[i];
            if (visit.dated)
                visit.patient = patients_.NumberOf(batch.ids[i], batch.idHashes[i]);
        }
        batch.visits.resize(rows);
        visits_.push_back(std::move(batch.visits));  // the batch's visits become a block of the table's
        batch.visits = {};
        batch.Clear();
    }

    // The table's patients each come together: it is read again and written patient by patient.
    bool WritePatientRows() {
        rowsToTake_ = checkedRows_;
        std::unordered_set<std::size_t>().swap(patientsMet_);
        currentId_.clear();
        if (!ReadAgain(Phase::PatientRows))
            return false;
        StartCourseSummary();
        return ReadTheRowsAgain();
    }

    // Sets every visit against its patient's others, then reads the table again (or the text
    // kept of it) and writes each row with its course.
    bool WriteVisitRows() {
        // The patients on the ring's threads, a claim of patients at a time.
        courses_ = NotesOnly(visits_);
        byPatient_.emplace(visits_, patients_.Count());
        VisitBlocks().swap(visits_);
        patientCourses_.resize(patients_.Count());
        phase_ = Phase::Courses;
        ring_.HandOver(patients_.Count(), true);
        byPatient_.reset();
        rowsToTake_ = courses_.size();
        if (!keepText_)
            return ReadAgain(Phase::VisitRows) && ReadTheRowsAgain();
        phase_ = Phase::VisitRows;
        keepText_ = false;
        reader_ = CsvReader();
        queuedRows_ = 0;
        skipHeader_ = true;
        for (const std::string& text : keptText_) {
            reader_.Feed(text);
            TakeRecords();
        }
        reader_.EndInput();
        TakeRecords();
        std::vector<std::string>().swap(keptText_);
        FinishQueuedRows();
        return !writer_->Failed();
    }

    // The second reading from the input: the first one's rows, or the run ends saying the input
    // changed in between.
    bool ReadTheRowsAgain() {
        if (!ReadThrough())
            return false;
        FinishQueuedRows();
        if (writer_->Failed())
            return false;
        if (queuedRows_ < rowsToTake_) {
            Fail(std::string(kInputChangedMessage));
            return false;
        }
        return true;
    }

    // The summary: one row per patient, in order of first appearance, in the main output's
    // format. Patient by patient its rows are written as the patients are; otherwise all at the
    // end.
    void StartCourseSummary() {
        if (settings_.courseSummary == nullptr || summary_)
            return;
        summary_ = std::make_unique<CsvWriter>(*settings_.courseSummary, outputFormat_.encoding,
                                               outputFormat_.lineEnd, outputFormat_.byteOrderMark);
        for (const std::string_view name : kCourseSummaryColumns)
            summary_->Cell(name);
        summary_->EndRow();
    }

    void WriteSummaryRow(std::string_view id, const PatientCourse& p) {
        if (settings_.observer != nullptr)
            settings_.observer->Patient(id, p);
        FillCourseSummaryRow(id, p, settings_.decimalSeparator, summaryRow_);
        for (const std::string& cell : summaryRow_)
            summary_->Cell(cell);
        summary_->EndRow();
    }

    bool FinishCourseSummary() {
        if (phase_ != Phase::VisitRows && phase_ != Phase::PatientRows) {
            Fail(std::string(kCourseSummaryWithoutVisitsMessage));
            return false;
        }
        if (phase_ == Phase::VisitRows) {
            StartCourseSummary();
            for (std::uint32_t patient = 0; patient < patients_.Count(); ++patient)
                WriteSummaryRow(patients_.Id(patient), patientCourses_[patient]);
        }
        if (!summary_->Flush()) {
            Fail(std::string(kCourseSummaryWriteFailed));
            return false;
        }
        return true;
    }

    void WriteBatch(RowBatch& batch) {
        const bool byPatient = phase_ == Phase::PatientRows;
        const std::size_t units = byPatient ? batch.patients.size() : batch.rows.size();
        const std::size_t claims = (units + kClaimRows - 1) / kClaimRows;
        for (std::size_t claim = 0; claim < claims; ++claim) {
            writer_->Rows(batch.outputs[claim].View());
            if (settings_.observer != nullptr)
                batch.reports[claim].Tell(*settings_.observer);
        }
        if (byPatient && summary_) {
            for (std::size_t patient = 0; patient < units; ++patient)
                if (batch.patients[patient].visits > 0)
                    WriteSummaryRow(batch.ids[batch.patientStarts[patient]], batch.patients[patient]);
        }
        batch.patients.clear();
        rowsDone_ += batch.rows.size();
        batch.Clear();
        ReportProgress();
    }

    void ReportProgress() const {
        if (settings_.onProgress)
            settings_.onProgress(rowsDone_);
    }

    // The first reason the run ends early is the one reported.
    void Fail(std::string message) {
        if (failure_.empty())
            failure_ = std::move(message);
    }

    // Writes the rows taken so far and reports why the run ends early.
    int Stop() {
        if (writer_ && !writer_->Failed()) {
            FinishQueuedRows();
            if (phase_ == Phase::GroupCheck)
                WritePatientRows();  // the rows checked so far
            else if (phase_ == Phase::Visits)
                WriteVisitRows();
            writer_->Flush();
            // The summary of the rows written.
            if (settings_.courseSummary != nullptr && (phase_ == Phase::VisitRows || phase_ == Phase::PatientRows))
                FinishCourseSummary();
        }
        ring_.Stop();
        ReportProgress();
        std::string message(kProgramPrefix);
        if (writer_ && writer_->Failed())
            message += WriteFailureMessage(*writer_);
        else
            message += settings_.inputName + ": " + failure_;
        message += '\n';
        diagnostics_.Write(message);
        diagnostics_.Flush();
        return 1;
    }

    ByteSource& input_;
    ByteSink& output_;
    ByteSink& diagnostics_;
    const BatchSettings& settings_;
    std::unique_ptr<char[]> chunk_;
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
    Phase phase_ = Phase::Rows;
    bool restart_ = false;     // the first reading found the patients apart: read for every visit
    bool skipHeader_ = false;  // a reading again passes the header over
    std::size_t queuedRows_ = 0;  // rows queued in this reading
    std::size_t rowsToTake_ = std::numeric_limits<std::size_t>::max();  // in a second reading
    // Patient by patient.
    std::size_t checkedRows_ = 0;
    std::unordered_set<std::size_t> patientsMet_;  // hashes of the ids met in the check
    std::string currentId_;
    // Every visit at once: the decoded text when the input cannot be read again, every row's
    // visit and course, and the patients.
    bool keepText_ = !settings_.noHeader;
    std::vector<std::string> keptText_;
    VisitBlocks visits_;
    std::vector<VisitCourse> courses_;
    std::optional<VisitsByPatient> byPatient_;
    PatientNumbers patients_;
    std::vector<PatientCourse> patientCourses_;
    std::unique_ptr<CsvWriter> summary_;
    CourseSummaryRow summaryRow_;
    std::int32_t today_ = settings_.today.value_or(Today());
    WorkerRing ring_;
    ColumnMap columns_;
    std::size_t rowsDone_ = 0;
    std::string failure_;
};

}  // namespace

bool BatchThreadsBuiltIn() { return WorkerRing::ThreadsBuiltIn(); }

int RunBatch(ByteSource& input, ByteSink& output, ByteSink& diagnostics,
             const BatchSettings& settings) {
    return RunBatch(input, output, diagnostics, settings, BlockOptions{});
}

int RunBatch(ByteSource& input, ByteSink& output, ByteSink& diagnostics, const BatchSettings& settings,
             const BlockOptions& options) {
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
    // A plain table in blocks, on every core; a table of visits (or a start the blocks do not
    // take) by the one reading here, from the start again. An observer (the page, which has no
    // threads) is told each row by the one reading.
    PeekedInput peeked(input);
    if (options.blocks && settings.observer == nullptr) {
        if (const std::optional<int> code = RunInBlocks(peeked, output, diagnostics, settings, headerless, options))
            return *code;
    }
    peeked.ReadFrom(0);
    return BatchRun(peeked, output, diagnostics, settings, headerless).Run();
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
        diagnostics.Write(std::string(kProgramPrefix) + WriteFailureMessage(writer) + "\n");
        return 1;
    }
    return 0;
}

}  // namespace tovalix::batch
