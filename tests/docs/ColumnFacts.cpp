// Prints the tables that manuals and the page's lists copy, one fact a line, fields separated by
// tabs, for the scripts that hold the copies against them (column_facts_test.py):
//   input KEY NAME...      each input column (kInputColumns) and every name it is found by
//   added NAME             each column a table in memory gets (kAddedColumns, no course columns)
//   cause SPELLING...      each cause in the order of kCkdCauses, with its spellings
//   dipstick SPELLING...   each dipstick reading in the order of kUrineDipsticks
//   haematuria SPELLING... each haematuria answer in the order of kHaematuriaAnswers
#include "Columns.h"

#include "Guideline.h"

#include <iostream>
#include <string_view>

namespace {

using namespace tovalix;
using namespace tovalix::table;

template <typename T, std::size_t N, std::size_t M>
void PrintSpellings(std::string_view fact, const std::array<T, N>& values,
                    const std::array<ValueSpelling<T>, M>& spellings) {
    for (const T value : values) {
        std::cout << fact;
        for (const ValueSpelling<T>& spelling : spellings)
            if (spelling.value == value)
                std::cout << '\t' << spelling.text;
        std::cout << '\n';
    }
}

}  // namespace

int main() {
    for (const InputColumn& column : kInputColumns) {
        std::cout << "input\t" << column.key;
        for (const std::string_view name : column.names)
            if (!name.empty())
                std::cout << '\t' << name;
        std::cout << '\n';
    }
    for (const AddedColumn& column : kAddedColumns)
        if (Added(column, false))
            std::cout << "added\t" << column.name << '\n';
    PrintSpellings("cause", kCkdCauses, kCauseSpellings);
    PrintSpellings("dipstick", kUrineDipsticks, kDipstickSpellings);
    PrintSpellings("haematuria", kHaematuriaAnswers, kHaematuriaSpellings);
    return 0;
}
