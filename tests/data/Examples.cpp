/*
 * Parses a comma-separated table into one record per row on first use and serves its cells as
 * strings. Lookups by row name or column header go through the same cached table, and a bad file,
 * row or name prints a message and aborts. The result lists are built from header lookups, so they
 * hold whatever the column order.
 */
#include "Examples.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace tovalix::examples {
namespace {

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "%s: %s\n", TOVALIX_EXAMPLES_CSV, what.c_str());
    std::abort();
}

std::vector<std::string> SplitCells(const std::string& line) {
    std::vector<std::string> cells;
    std::stringstream in(line);
    std::string cell;
    while (std::getline(in, cell, ',')) cells.push_back(cell);
    // getline yields nothing after a final comma, so "a,b," gives two cells in the loop and the
    // empty third is added here.
    if (!line.empty() && line.back() == ',') cells.emplace_back();
    return cells;
}

struct File {
    std::vector<std::string> header;
    std::vector<Example> examples;
};

// Read once, on first use (the tests' tables are built before main).
const File& Loaded() {
    static const File file = [] {
        std::ifstream in(TOVALIX_EXAMPLES_CSV, std::ios::binary);
        if (!in) Fail("cannot be read");
        File f;
        std::string line;
        while (std::getline(in, line)) {
            // Binary mode keeps the CR of a CRLF line end, which would otherwise stick to the last
            // cell or header.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.empty()) continue;
            std::vector<std::string> cells = SplitCells(line);
            if (f.header.empty()) {
                f.header = std::move(cells);
                continue;
            }
            // Equal widths let an index found in the header be used on any row unchecked.
            if (cells.size() != f.header.size()) Fail("a row of the wrong width: " + line);
            // Braced initialisers run left to right, so the name is copied before the cells are
            // moved away.
            f.examples.push_back({cells[0], std::move(cells)});
        }
        return f;
    }();
    return file;
}

std::size_t Column(std::string_view name) {
    const std::vector<std::string>& header = Loaded().header;
    const auto it = std::find(header.begin(), header.end(), name);
    if (it == header.end()) Fail("no column " + std::string(name));
    return static_cast<std::size_t>(it - header.begin());
}

}  // namespace

const std::string& Example::operator[](std::string_view column) const { return cells[Column(column)]; }

// A cell that does not start with a number makes stoi throw instead of reaching Fail.
int Example::Sex() const { return std::stoi((*this)["sex"]); }

std::array<std::string, 5> Example::WindowInputs() const {
    const Example& e = *this;
    return {e["age"], e["height"], e["weight"], e["cr"], e["cysc"]};
}

std::vector<std::string> Example::WindowResults() const {
    const Example& e = *this;
    return {e["eGFR1"], e["Byouki1"], e["BSA"],     e["eGFR2"],     e["eGFRNet2"], e["Byouki2"],
            e["BSA"],   e["eGFR3"],   e["eGFRNet3"], e["Byouki3"], e["eGFR4"]};
}

std::vector<std::string> Example::GuidelineResults() const {
    const Example& e = *this;
    return {e["eGFRNet4"], e["eGFR5"], e["eGFRNet5"], e["GCategory5"],
            e["ACategory"], e["CGA"],  e["CGARisk"]};
}

std::string Example::BatchResults() const {
    std::string cellsAfter;
    // Takes every column from eGFR1 to the last, so here the file's column order matters.
    for (std::size_t i = Column("eGFR1"); i < cells.size(); ++i) cellsAfter += cells[i] + ",";
    return cellsAfter;
}

const Example& Get(std::string_view name) {
    // With duplicate names the first row wins.
    for (const Example& e : Loaded().examples)
        if (e.name == name) return e;
    Fail("no example " + std::string(name));
}

std::string WithComma(std::string text) {
    std::replace(text.begin(), text.end(), '.', ',');
    return text;
}

std::vector<std::string> WithComma(std::vector<std::string> texts) {
    for (std::string& t : texts) t = WithComma(std::move(t));
    return texts;
}

}  // namespace tovalix::examples
