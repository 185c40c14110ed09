// Prints the catalogue's section of docs/equations.md (Markdown) from engine/Equations.h: every
// equation's name, columns, Japanese label, ages, inputs, formula, sources and how it was
// checked, with the notes the engine writes. scripts/equations-doc.sh puts it between the
// section's markers; the test docs.equations_catalogue fails when the file differs.
#include "Equations.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace {

using namespace tovalix::equations;

std::string Ages(const Equation& eq) {
    std::string text = std::to_string(eq.minAge);
    if (eq.maxAge == kNoUpperAge) return text += " years and over";
    text += "–";
    text += std::to_string(eq.maxAge);
    return text += " years";
}

std::string Inputs(const Equation& eq) {
    static constexpr struct { std::uint32_t bit; const char* name; } kNames[] = {
        {kAge, "age"}, {kSex, "sex"}, {kHeight, "height (cm)"}, {kCr, "creatinine (mg/dL)"},
        {kCysC, "cystatin C (mg/L)"},
        {kUrine, "urine albumin/creatinine ratio `uacr` (mg/gCr), or the protein ratio `upcr` (g/gCr)"},
        {kDiabetes, "diabetes and hypertension (yes/no; needed only to convert `upcr`)"},
    };
    std::string text;
    for (const auto& n : kNames) {
        if (!(eq.inputs & n.bit)) continue;
        if (!text.empty()) text += ", ";
        text += n.name;
    }
    return text;
}

std::string Columns(const Equation& eq) {
    std::string text;
    for (std::size_t i = 0; i < eq.columnCount; ++i) {
        if (i) text += ", ";
        text += '`';
        text += eq.columns[i];
        text += '`';
    }
    return text;
}

// One line of the section from its parts, written as they come (no temporary strings joined).
template <typename... Parts>
void Line(const Parts&... parts) {
    (std::fputs(std::string(parts).c_str(), stdout), ...);
    std::fputs("\n", stdout);
}

}  // namespace

int main() {
    Line("## The catalogue of equations");
    Line("");
    Line("Generated from the catalogue in `engine/Equations.h` by `scripts/equations-doc.sh`; edit the");
    Line("catalogue, not this section. Every equation is computed by the engine with the same");
    Line("arithmetic as the window's four; each result is shown with one decimal (`%.1f`, the KFRE as a");
    Line("percentage). Outside its ages, or without an input it needs, an equation's result is empty and");
    Line("a note says why; a note about an implausible height never withholds a result. Creatinine in");
    Line("µmol/L is divided by 88.4 (the conventional factor; molar mass of creatinine 113.12 g/mol).");
    Line("");
    Line("| Name | Columns | 名称 | Ages | Group |");
    Line("|---|---|---|---|---|");
    for (const Equation& eq : kEquations)
        Line("| ", eq.name, " | ", Columns(eq), " | ", eq.label, " | ", Ages(eq), " | `",
             GroupName(eq.group), "` |");
    Line("");
    Line("Selections by name or group, comma-separated and in any case: `adult` (the first nine),");
    Line("`child` (JSPNcr to CKiDcrcys), `kfre`, `all`.");
    for (const Equation& eq : kEquations) {
        Line("");
        Line("### ", eq.name, " — ", eq.label);
        Line("");
        Line("- Columns: ", Columns(eq), " (", eq.unit, ")");
        Line("- Ages: ", Ages(eq), "; inputs: ", Inputs(eq));
        Line("- Formula: ", eq.formula);
        for (std::size_t i = 0; i < eq.sourceCount; ++i) Line("- Source: ", CitationText(eq.sources[i]));
        Line("- Checked: ", eq.verification);
        EquationResult outside;
        outside.outcome = Outcome::OutsideAges;
        Line("- Note outside its ages: `", OutcomeNote(eq, outside), "`");
    }
}
