// The batch run: a CSV table of patients in, the same table with the window's result texts out.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace tovalix::batch {

struct BatchSettings {
    char32_t decimalSeparator = U'.';
    // How messages name the input: the file name, or the words for standard input.
    std::string inputName = "標準入力";
};

// The sex list index a sex cell stands for (kSexEmpty, kSexMale, kSexFemale), or nothing when
// the cell is none of the accepted spellings.
std::optional<int> SexIndexFromCell(std::string_view cell);

// Reads the whole input and writes one output row per input record. Returns the exit code:
// 0 when the input was read to its end (rows with errors and arithmetic faults included),
// 1 when it could not be (a read error, an unterminated quote, an unusable header, a write
// error), after writing every row before that point and a message to `diagnostics`.
int RunBatch(std::istream& input, std::ostream& output, std::ostream& diagnostics,
             const BatchSettings& settings);

}  // namespace tovalix::batch
