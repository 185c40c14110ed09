// Prints what the engine shows for many inputs, one line per case, so that two builds of the engine
// (x87 and software arithmetic) can be compared line by line.
//
//   tovalix_diff_<backend> generate COUNT SEED   generated cases of every class, reproducibly
//   tovalix_diff_<backend> files FILE...         typed inputs from files in the calculate fuzz
//                                                target's format (sex index, separator setting,
//                                                the five box texts, the two urine ratios, one per
//                                                line)
//
// Line: class TAB the eleven result texts and the seven guideline texts and risk key joined by
// "|" (or "fault:" and the fault's message, or the eleven and "guideline-fault:" and its message)
// TAB the bits of the ten stored results, for counting differences below the texts.
#include "Actions.h"
#include "FloatFault.h"
#include "FuzzInput.h"
#include "Guideline.h"
#include "NumberText.h"
#include "RenalAssessment.h"
#include "SplitMix64.h"

#include <array>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace {

using namespace tovalix;

struct Case {
    const char* kind;
    std::array<std::string, 5> texts;  // age, height, weight, cr, cysc
    std::array<std::string, 2> ratios;  // uACR, uPCR
    int sexIndex = kSexMale;
    char32_t separator = U'.';
};

using Random = tovalix::testing::SplitMix64;

std::string Text(double v, int digits = 17) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*g", digits, v);
    return buf;
}
std::string Fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

std::uint64_t Bits(double v) {
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// The result an equation shows ends in a tie at its shown decimal, or sits on a stage threshold.
double TieTarget(Random& r, bool stageThreshold) {
    static constexpr double kThresholds[] = {90, 60, 30, 15};
    if (stageThreshold) return kThresholds[r.Next() % 4] + (r.Int(-2, 2)) * 1e-12;
    return r.Int(1, 1500) + 0.05;
}

Case Generate(Random& r) {
    Case c;
    c.sexIndex = r.Int(1, 2);
    const int age = r.Int(18, 100);
    const double height = r.Between(130, 200), weight = r.Between(30, 150);
    const double cr = r.Between(0.3, 10), cysc = r.Between(0.4, 6);
    switch (r.Next() % 10) {
    case 0: case 1: case 2:  // clinical values, as typed
        c.kind = "clinical";
        c.texts = {std::to_string(age), Fixed(height, 1), Fixed(weight, 1), Fixed(cr, 2), Fixed(cysc, 2)};
        break;
    case 3: {  // Cockcroft-Gault or a creatinine equation near a shown tie or a stage threshold
        c.kind = "near-tie-cr";
        const double target = TieTarget(r, r.Next() % 3 == 0);
        const double female = c.sexIndex == kSexFemale;
        double crNeeded;
        switch (r.Next() % 3) {
        case 0: crNeeded = (140.0 - age) * weight / (72 * target) * (female ? 0.85 : 1); break;
        case 1: crNeeded = std::pow(target / (129.675 * std::pow(age, -0.203) * (female ? 0.742 : 1)), -1 / 1.154); break;
        default: crNeeded = std::pow(target / (194 * std::pow(age, -0.287) * (female ? 0.739 : 1)), -1 / 1.094); break;
        }
        c.texts = {std::to_string(age), Fixed(height, 1), Fixed(weight, 1), Text(crNeeded), Fixed(cysc, 2)};
        break;
    }
    case 4: {  // the cystatin C equation near a shown tie
        c.kind = "near-tie-cys";
        const double target = TieTarget(r, false);
        const double female = c.sexIndex == kSexFemale ? 0.929 : 1;
        const double cyscNeeded = std::pow((target + 8) / (104 * std::pow(0.996, age) * female), -1 / 1.019);
        c.texts = {std::to_string(age), "", "", Fixed(cr, 2), Text(cyscNeeded)};
        break;
    }
    case 5: {  // body surface area near a two-decimal tie
        c.kind = "near-tie-bsa";
        const double target = r.Int(30, 300) / 100.0 + 0.005;
        const double w = std::pow(target / (0.007184 * std::pow(height, 0.725)), 1 / 0.425);
        c.texts = {std::to_string(age), Fixed(height, 1), Text(w), Fixed(cr, 2), ""};
        break;
    }
    case 6: {  // huge and tiny values anywhere
        c.kind = "extreme";
        auto extreme = [&r] {
            const double v = std::ldexp(r.Between(1, 2), r.Int(-1070, 1020));
            return Text(v, r.Int(1, 20));
        };
        c.texts = {std::to_string(static_cast<std::int32_t>(r.Next())), extreme(), extreme(), extreme(), extreme()};
        if (r.Next() % 2) c.texts[0] = std::to_string(r.Int(0, 200));
        break;
    }
    case 7: {  // faults: zero or negative inputs, far ages
        c.kind = "fault";
        static const char* kAges[] = {"60", "140", "0", "-5", "-2147483648", "2147483647", "$80000000", "-3000000"};
        static const char* kValues[] = {"0", "-0", "-1", "1e-300", "1e-320", "65", "0.9", "1e300", "-70"};
        c.texts = {kAges[r.Next() % 8], kValues[r.Next() % 9], kValues[r.Next() % 9], kValues[r.Next() % 9], kValues[r.Next() % 9]};
        break;
    }
    case 8: {  // long digit strings and far exponents, read at the edge of double precision
        c.kind = "long-text";
        auto digits = [&r](double v) {
            std::string t = Text(v, 25);
            if (r.Next() % 2) {
                t += 'e';
                t += std::to_string(r.Int(-30, 30));
            }
            return t;
        };
        c.texts = {std::to_string(age), digits(height), digits(weight), digits(cr), digits(cysc)};
        break;
    }
    default: {  // the other separator, and sexes not given
        c.kind = "comma";
        c.separator = U',';
        c.sexIndex = r.Int(-1, 2);
        c.texts = {std::to_string(age), Fixed(height, 1), Fixed(weight, 1), Fixed(cr, 3), Fixed(cysc, 3)};
        for (auto& t : c.texts)
            for (auto& ch : t) if (ch == '.') ch = ',';
        break;
    }
    }
    // The urine ratios: category boundaries, clinical values, none, or unreadable.
    static const char* kRatioTexts[] = {"", "", "30", "29.99", "300", "0.15", "0.5", "0.49", "abc", "-0", "1e400"};
    for (std::string& ratio : c.ratios) {
        const std::uint64_t pick = r.Next() % 16;
        if (pick < 11) ratio = kRatioTexts[pick];
        else ratio = Fixed(r.Between(0, pick % 2 ? 3 : 3000), 2);
        if (c.separator == U',')
            for (auto& ch : ratio) if (ch == '.') ch = ',';
    }
    return c;
}

void Run(const Case& c) {
    TRenalAssessment a;
    TGuidelineAssessment g;
    PlainView view;
    for (std::size_t i = 0; i < kInputBoxes.size(); ++i) view.SetText(kInputBoxes[i], c.texts[i]);
    view.SetSexIndex(c.sexIndex);
    std::string line = c.kind;
    line += '\t';
    try {
        Calculate(a, view, c.separator);
        for (std::size_t i = 0; i < kResultBoxes.size(); ++i) {
            if (i) line += '|';
            line += view.TextRef(kResultBoxes[i]);
        }
        try {
            CalculateGuideline(a, {ReadRatioText(c.ratios[0], c.separator), ReadRatioText(c.ratios[1], c.separator), {}, {}, {}},
                               g);
            GuidelineTexts t;
            FillGuidelineTexts(g, c.separator, t);
            for (const std::string& text : t.texts) line += '|' + text;
            line += '|';
            line += t.riskKey;
        } catch (const EFloatFault& f) {
            line += "|guideline-fault:";
            line += f.what();
        }
    } catch (const EFloatFault& f) {
        line += "fault:";
        line += f.what();
    }
    char bits[240];
    std::snprintf(bits, sizeof bits, "\t%016" PRIx64 " %016" PRIx64 " %016" PRIx64 " %016" PRIx64
                  " %016" PRIx64 " %016" PRIx64 " %016" PRIx64 " %016" PRIx64 " %016" PRIx64
                  " %016" PRIx64,
                  Bits(a.FBSA), Bits(a.FeGFR1), Bits(a.FeGFR2), Bits(a.FeGFRNet2), Bits(a.FeGFR3),
                  Bits(a.FeGFRNet3), Bits(a.FeGFR4), Bits(g.FeGFRNet4), Bits(g.FeGFR5),
                  Bits(g.FeGFRNet5));
    line += bits;
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
}

Case FromFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const fuzz::Typed typed = fuzz::Split(bytes);
    Case c;
    c.kind = "corpus";
    c.sexIndex = typed.sexIndex;
    c.separator = DecimalSeparatorFromSetting(typed.separatorSetting);
    c.texts = typed.inputs;
    c.ratios = typed.ratios;
    return c;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view mode = argc > 1 ? argv[1] : "";
    if (mode == "generate" && argc == 4) {
        Random r{std::strtoull(argv[3], nullptr, 10)};
        const long count = std::atol(argv[2]);
        for (long i = 0; i < count; ++i) Run(Generate(r));
        return 0;
    }
    if (mode == "files") {
        for (int i = 2; i < argc; ++i) Run(FromFile(argv[i]));
        return 0;
    }
    std::fprintf(stderr, "usage: %s generate COUNT SEED | files FILE...\n", argv[0]);
    return 2;
}
