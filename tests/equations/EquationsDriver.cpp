// Prints what the catalogue's equations give for generated inputs, one line per person, for the
// independent reference (equations_reference.py) and for comparing the x87 and the software
// arithmetic line by line (compare_backends.sh).
//
//   tovalix_equations_driver_<backend> clinical COUNT SEED   ages 1–100, both sexes and none, a
//                                                            spread of every measure, some missing
//   tovalix_equations_driver_<backend> extreme COUNT SEED    zeros, negatives, huge and tiny values
//
// Line: the nine inputs (age, sex, height, cr, cysc, uacr, upcr, diabetes, hypertension; "-" for
// one not given, numbers with 17 significant digits) TAB, for each equation of the catalogue, its
// code (V:text[/text], A, M:input, N or F:fault) TAB, then the bits of every stored value.
#include "Equations.h"
#include "SplitMix64.h"

#include <array>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

using namespace tovalix::equations;

using Random = tovalix::testing::SplitMix64;

// A clinical value as typed: two or three decimals, sometimes many digits.
double Typed(Random& r, double lo, double hi, int decimals) {
    const double v = r.Between(lo, hi);
    if (r.OneIn(4)) return v;
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return std::strtod(text, nullptr);
}

EquationInputs Clinical(Random& r) {
    EquationInputs in;
    in.ageOk = !r.OneIn(50);
    in.age = r.Int(1, 100);
    in.sex = r.OneIn(12) ? 0 : r.Int(1, 2);
    // Heights near the person's age, and now and then anything from 50 to 210 cm.
    const double typical = in.age < 18 ? 75 + 5.8 * in.age : 165;
    in.heightOk = !r.OneIn(8);
    in.height = r.OneIn(5) ? Typed(r, 50, 210, 1) : Typed(r, typical - 20, typical + 20, 1);
    in.crOk = !r.OneIn(15);
    in.cr = r.OneIn(3) ? Typed(r, 0.15, 12, 2) : Typed(r, 0.3, 2.5, 2);
    in.cysOk = !r.OneIn(4);
    in.cys = Typed(r, 0.4, 6, 2);
    in.uacrOk = r.OneIn(2);
    in.uacr = Typed(r, 1, 5000, 1);
    in.upcrOk = !r.OneIn(3);
    in.upcr = Typed(r, 0.01, 10, 2);
    in.diabetes = static_cast<std::int8_t>(r.Int(-1, 1));
    in.hypertension = static_cast<std::int8_t>(r.Int(-1, 1));
    return in;
}

EquationInputs Extreme(Random& r) {
    static constexpr double kValues[] = {0, -0.0, -1, 1e-300, 4.9e-324, 1e300, 1.7e308, 0.7, 0.9, 0.8, 1};
    auto value = [&r] {
        if (r.OneIn(3)) return std::ldexp(r.Between(1, 2), r.Int(-1074, 1023));
        return kValues[r.Next() % (sizeof kValues / sizeof kValues[0])];
    };
    EquationInputs in = Clinical(r);
    in.age = r.OneIn(2) ? r.Int(-5, 200) : static_cast<std::int32_t>(r.Next());
    in.height = value();
    in.cr = value();
    in.cys = value();
    in.uacr = value();
    in.upcr = value();
    return in;
}

std::uint64_t Bits(double v) {
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

std::string Number(bool ok, double v) {
    if (!ok) return "-";
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

std::string_view MissingName(std::uint32_t input) {
    switch (input) {
    case kAge: return "age";
    case kSex: return "sex";
    case kHeight: return "height";
    case kCr: return "cr";
    case kCysC: return "cysc";
    case kUrine: return "urine";
    case kDiabetes: return "diabetes";
    case kHypertension: return "hypertension";
    default: return "?";
    }
}

std::string_view FaultName(tovalix::FloatFaultKind kind) {
    switch (kind) {
    case tovalix::FloatFaultKind::InvalidOperation: return "invalid";
    case tovalix::FloatFaultKind::DivisionByZero: return "zero-divide";
    case tovalix::FloatFaultKind::Overflow: return "overflow";
    }
    return "?";
}

void Print(const EquationInputs& in) {
    std::string line = in.ageOk ? std::to_string(in.age) : "-";
    line += '\t' + std::to_string(in.sex);
    line += '\t' + Number(in.heightOk, in.height);
    line += '\t' + Number(in.crOk, in.cr);
    line += '\t' + Number(in.cysOk, in.cys);
    line += '\t' + Number(in.uacrOk, in.uacr);
    line += '\t' + Number(in.upcrOk, in.upcr);
    line += '\t' + std::to_string(in.diabetes);
    line += '\t' + std::to_string(in.hypertension);
    std::string bits;
    for (const Equation& eq : kEquations) {
        const EquationResult r = Compute(eq, in);
        line += '\t';
        switch (r.outcome) {
        case Outcome::Value: {
            const auto texts = ResultTexts(eq, r, U'.');
            line += "V:" + texts[0];
            if (eq.columnCount == 2) line += "/" + texts[1];
            for (std::size_t i = 0; i < r.count; ++i) {
                char hex[24];
                std::snprintf(hex, sizeof hex, " %016" PRIx64, Bits(r.values[i]));
                bits += hex;
            }
            break;
        }
        case Outcome::OutsideAges: line += "A"; break;
        case Outcome::MissingInput: line += "M:"; line += MissingName(r.missing); break;
        case Outcome::NotApplicable: line += "N"; break;
        case Outcome::Fault: line += "F:"; line += FaultName(r.fault); break;
        }
    }
    line += '\t' + bits + '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
}

// ComputeAll gives what Compute gives one by one, for all the equations at once and for a subset
// (where an equation that shares a value comes without the one it shares it with); and every note
// ends with its equation's name.
bool SameAsCompute(const EquationInputs& in, std::uint32_t subset) {
    for (const std::uint32_t mask : {(1u << kEquationCount) - 1, subset}) {
        std::array<EquationResult, kEquationCount> all{};
        ComputeAll(mask, in, all);
        for (std::size_t i = 0; i < kEquationCount; ++i) {
            if (!(mask >> i & 1u)) continue;
            const EquationResult one = Compute(kEquations[i], in);
            const EquationResult& r = all[i];
            bool same = one.outcome == r.outcome && one.count == r.count &&
                        one.heightOutsideReference == r.heightOutsideReference &&
                        (one.outcome != Outcome::MissingInput || one.missing == r.missing) &&
                        (one.outcome != Outcome::Fault || one.fault == r.fault);
            for (std::size_t v = 0; v < one.count; ++v) same = same && Bits(one.values[v]) == Bits(r.values[v]);
            // A row's notes are told apart by the name that ends each (AppendEquationNote).
            const std::string note = OutcomeNote(kEquations[i], r);
            const std::string named = "（" + std::string(kEquations[i].name) + "）";
            if (!note.empty() && !note.ends_with(named)) {
                std::fprintf(stderr, "a note without its equation's name: %s\n", note.c_str());
                return false;
            }
            if (!same) {
                std::fprintf(stderr, "ComputeAll (set %#x) differs from Compute for %s with the inputs:\n",
                             static_cast<unsigned>(mask), std::string(kEquations[i].name).c_str());
                Print(in);
                return false;
            }
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view mode = argc == 4 ? argv[1] : "";
    if (mode != "clinical" && mode != "extreme") {
        std::fprintf(stderr, "usage: %s clinical|extreme COUNT SEED\n", argv[0]);
        return 2;
    }
    Random r{std::strtoull(argv[3], nullptr, 10)};
    const long count = std::atol(argv[2]);
    Random subsets{r.state ^ 0xC0FFEEu};  // apart, so that the people are those of the seed
    for (long i = 0; i < count; ++i) {
        const EquationInputs in = mode == "clinical" ? Clinical(r) : Extreme(r);
        Print(in);
        if (!SameAsCompute(in, static_cast<std::uint32_t>(subsets.Next()) & ((1u << kEquationCount) - 1))) return 1;
    }
    return 0;
}
