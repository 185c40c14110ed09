// The worked example and the published examples of tests/data/examples.csv, which the C++ tests
// and benchmarks, the shell tests and the browser tests all read, so that each text is written
// once. Plain strings only: the engine's types stay out, so any test can use it.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace tovalix::examples {

struct Example {
    std::string name;
    std::vector<std::string> cells;  // in the file's column order

    // The cell under the given header; an unknown column aborts the test run.
    const std::string& operator[](std::string_view column) const;
    // The window's sex index: 1 male, 2 female.
    int Sex() const;
    // Age, height, weight, Cr, Cys-C: the order of the window's input boxes.
    std::array<std::string, 5> WindowInputs() const;
    // The eleven result boxes in window order (the BSA shown in sections 2 and 3 alike).
    std::vector<std::string> WindowResults() const;
    // The guideline section: eGFRNet4, eGFR5, eGFRNet5, GCategory5, ACategory, CGA, CGARisk.
    std::vector<std::string> GuidelineResults() const;
    // What tovalix-batch adds to the row, up to the error cell: the 21 result cells, each
    // followed by a comma.
    std::string BatchResults() const;
};

// The example of this name; an unknown name aborts the test run.
const Example& Get(std::string_view name);

// The texts as typed or shown with a decimal comma.
std::string WithComma(std::string text);
std::vector<std::string> WithComma(std::vector<std::string> texts);

}  // namespace tovalix::examples
