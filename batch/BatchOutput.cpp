// The encoding chosen, the output's format, the header row and the mapping line.
#include "BatchOutput.h"

#include "CliMessages.h"
#include "RowFormatter.h"

namespace tovalix::batch {

namespace {

std::string_view LineEndName(LineEnd lineEnd) {
    switch (lineEnd) {
    case LineEnd::CrLf: return "CRLF";
    case LineEnd::Cr: return "CR";
    case LineEnd::Lf: break;
    }
    return "LF";
}

}  // namespace

std::optional<TextEncoding> InputEncodingOf(const BatchSettings& settings, std::string_view firstChunk,
                                            bool wholeInput, Detection& detection) {
    switch (settings.inputEncoding) {
    case InputEncodingChoice::Utf8: return TextEncoding::Utf8;
    case InputEncodingChoice::Cp932: return TextEncoding::Cp932;
    case InputEncodingChoice::Detect: break;
    }
    // From the start only: bytes further on are the decoder's to report, with the rows before
    // them written.
    detection = DetectEncoding(firstChunk.substr(0, kDetectionSize),
                               wholeInput && firstChunk.size() <= kDetectionSize);
    return detection.encoding;
}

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

LineEnd InputLineEnd(const CsvRecord& record) {
    if (record.End() == RecordEnd::CrLf)
        return LineEnd::CrLf;
    if (record.End() == RecordEnd::Cr)
        return LineEnd::Cr;
    return LineEnd::Lf;
}

void WriteHeaderRow(CsvWriter& writer, const CsvRecord& header, const ColumnMap& columns, bool visits,
                    EquationSet equations) {
    for (std::size_t field = 0; field < columns.columnCount; ++field)
        writer.Cell(header.Field(field));
    for (const AddedColumn& column : kAddedColumns)
        if (Added(column, visits, equations))
            writer.Cell(column.name);
    writer.EndRow();
}

std::string MappingLine(std::string_view inputName, TextEncoding encoding, bool byteOrderMark,
                        const CsvRecord& header, const ColumnMap& columns) {
    const std::string_view lineEnd = header.End() == RecordEnd::None ? "" : LineEndName(InputLineEnd(header));
    std::string line = ReadReportStart(inputName, EncodingName(encoding), byteOrderMark, lineEnd);
    line += MappingReport(HeaderNames(header), columns);
    line += '\n';
    return line;
}

}  // namespace tovalix::batch
