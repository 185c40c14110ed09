// What the two readings of a CSV run share (BatchRunner.cpp reads a table of visits, and any table
// whose start the blocks do not take; BlockRun.cpp the rest): the input's encoding from its start,
// the output's format, the header row written out and the line that reports the mapping.
#pragma once

#include "BatchRunner.h"
#include "Columns.h"
#include "CsvReader.h"
#include "CsvWriter.h"
#include "Encoding.h"

#include <optional>
#include <string>
#include <string_view>

namespace tovalix::batch {

// How much of the input's start decides its encoding.
inline constexpr std::size_t kDetectionSize = 256 * 1024;
// How much a reading asks of the input at a time: the first chunk holds what decides the encoding.
inline constexpr std::size_t kReadChunkSize = 1024 * 1024;

// The input's encoding as the settings choose it, from the input's first chunk (`wholeInput` when
// that is all of it); none when detection finds neither (`detection` says where).
std::optional<TextEncoding> InputEncodingOf(const BatchSettings& settings, std::string_view firstChunk,
                                            bool wholeInput, Detection& detection);

// How the output is written: OutputFormat (BatchObserver.h).

// The one resolution of the output settings: what the input was, unless the settings say
// otherwise. The run passes what it read; the template passes a table as Excel saves "CSV UTF-8".
OutputFormat ResolveOutput(const BatchSettings& settings, const OutputFormat& input);

// The line end that ended a record (LF for none).
LineEnd InputLineEnd(const CsvRecord& record);

// The output's header row: the header's cells of the input columns, then the added columns'
// names (those of a table of visits with `visits`).
void WriteHeaderRow(CsvWriter& writer, const CsvRecord& header, const ColumnMap& columns, bool visits,
                    EquationSet equations);

// The one line on standard error: what was read and which header cell each input came from.
std::string MappingLine(std::string_view inputName, TextEncoding encoding, bool byteOrderMark,
                        const CsvRecord& header, const ColumnMap& columns);

}  // namespace tovalix::batch
