// Speed of one whole Calculate action (five texts in, eleven texts out), of the guideline
// indicators after it, and of the formatter.
//
// A fast wrong answer must not win: after timing, every text a benchmark produced is compared
// with its expected text (the worked example's literal texts, otherwise texts computed once by a
// plain run before timing), and a mismatch aborts the run with a message.
#include "Actions.h"
#include "Guideline.h"
#include "NumberText.h"

#include "Examples.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

using tovalix::EditBox;
using tovalix::kResultBoxes;

using ResultTexts = std::array<std::string, kResultBoxes.size()>;
using InputTexts = std::array<std::string, tovalix::kInputBoxes.size()>;

struct Patient {
    InputTexts inputs;
    int sexIndex = tovalix::kSexNone;
};

[[noreturn]] void Fail(const char* benchmark, std::size_t sample, std::string_view what,
                       const std::string& got, const std::string& expected) {
    std::fprintf(stderr, "%s: sample %zu, %.*s: got \"%s\", expected \"%s\"\n", benchmark, sample,
                 static_cast<int>(what.size()), what.data(), got.c_str(), expected.c_str());
    std::abort();
}

void Type(tovalix::PlainView& view, const Patient& patient) {
    for (std::size_t k = 0; k < patient.inputs.size(); ++k)
        view.SetText(tovalix::kInputBoxes[k], patient.inputs[k]);
    view.SetSexIndex(patient.sexIndex);
}

ResultTexts ResultsOf(const tovalix::PlainView& view) {
    ResultTexts texts;
    for (std::size_t k = 0; k < kResultBoxes.size(); ++k) texts[k] = view.TextRef(kResultBoxes[k]);
    return texts;
}

void CheckResults(const char* benchmark, std::size_t sample, const tovalix::PlainView& view,
                  const ResultTexts& expected) {
    for (std::size_t k = 0; k < kResultBoxes.size(); ++k)
        if (view.TextRef(kResultBoxes[k]) != expected[k])
            Fail(benchmark, sample, tovalix::EditBoxName(kResultBoxes[k]),
                 view.TextRef(kResultBoxes[k]), expected[k]);
}

// The worked example, male (tests/data/examples.csv).
const tovalix::examples::Example& kWorked = tovalix::examples::Get("worked-male");
const Patient kWorkedExample{kWorked.WindowInputs(), kWorked.Sex()};
const ResultTexts kWorkedExampleTexts = [] {
    ResultTexts texts;
    std::ranges::copy(kWorked.WindowResults(), texts.begin());
    return texts;
}();

void BM_CalculateWorkedExample(benchmark::State& state) {
    tovalix::TRenalAssessment assessment;
    tovalix::PlainView view;
    Type(view, kWorkedExample);
    for (auto _ : state) {
        tovalix::Calculate(assessment, view, U'.');
        benchmark::DoNotOptimize(view);
    }
    CheckResults("BM_CalculateWorkedExample", 0, view, kWorkedExampleTexts);
}
BENCHMARK(BM_CalculateWorkedExample)->Repetitions(10)->ReportAggregatesOnly(true);

// Varied patients, fixed seed: different digit counts and both sexes.
std::vector<Patient> VariedPatients() {
    std::mt19937 rng(1215);
    std::vector<Patient> patients(1024);
    char buf[32];
    for (std::size_t i = 0; i < patients.size(); ++i) {
        InputTexts& p = patients[i].inputs;
        p[0] = std::to_string(18 + rng() % 80);
        std::snprintf(buf, sizeof buf, "%.1f", 140 + (rng() % 500) / 10.0); p[1] = buf;
        std::snprintf(buf, sizeof buf, "%.1f", 35 + (rng() % 800) / 10.0); p[2] = buf;
        std::snprintf(buf, sizeof buf, "%.2f", 0.4 + (rng() % 500) / 100.0); p[3] = buf;
        std::snprintf(buf, sizeof buf, "%.2f", 0.5 + (rng() % 300) / 100.0); p[4] = buf;
        patients[i].sexIndex = i % 2 == 0 ? tovalix::kSexFemale : tovalix::kSexMale;
    }
    return patients;
}

void BM_CalculateVaried(benchmark::State& state) {
    const std::vector<Patient> patients = VariedPatients();
    const std::size_t count = patients.size();  // a power of two
    // The expected texts, from a plain run with a fresh view and record for each patient.
    std::vector<ResultTexts> expected(count);
    for (std::size_t i = 0; i < count; ++i) {
        tovalix::TRenalAssessment fresh;
        tovalix::PlainView view;
        Type(view, patients[i]);
        tovalix::Calculate(fresh, view, U'.');
        expected[i] = ResultsOf(view);
    }
    // One view per patient, so that each keeps the texts of its last timed press for the check.
    std::vector<tovalix::PlainView> views(count);
    tovalix::TRenalAssessment assessment;
    std::size_t i = 0;
    for (auto _ : state) {
        const std::size_t k = i++ & (count - 1);
        tovalix::PlainView& view = views[k];
        Type(view, patients[k]);
        tovalix::Calculate(assessment, view, U'.');
        benchmark::DoNotOptimize(view);
    }
    for (std::size_t k = 0; k < std::min(i, count); ++k)
        CheckResults("BM_CalculateVaried", k, views[k], expected[k]);
}
BENCHMARK(BM_CalculateVaried)->Repetitions(10)->ReportAggregatesOnly(true);

// The guideline indicators of the varied patients (a urine albumin ratio each), from the records
// Calculate left: the batch tool's work per row beyond the window's.
void BM_GuidelineVaried(benchmark::State& state) {
    const std::vector<Patient> patients = VariedPatients();
    const std::size_t count = patients.size();  // a power of two
    std::mt19937 rng(1216);
    std::vector<tovalix::TRenalAssessment> assessments(count);
    std::vector<std::string> uacr(count);
    std::vector<tovalix::GuidelineTexts> expected(count);
    for (std::size_t i = 0; i < count; ++i) {
        tovalix::PlainView view;
        Type(view, patients[i]);
        tovalix::Calculate(assessments[i], view, U'.');
        uacr[i] = std::to_string(rng() % 600);
        tovalix::TGuidelineAssessment fresh;
        tovalix::CalculateGuideline(assessments[i], {tovalix::ReadRatioText(uacr[i], U'.'), {}, {}, {}, {}}, fresh);
        tovalix::FillGuidelineTexts(fresh, U'.', expected[i]);
    }
    std::vector<tovalix::GuidelineTexts> texts(count);
    tovalix::TGuidelineAssessment guideline;
    std::size_t i = 0;
    for (auto _ : state) {
        const std::size_t k = i++ & (count - 1);
        tovalix::CalculateGuideline(assessments[k], {tovalix::ReadRatioText(uacr[k], U'.'), {}, {}, {}, {}}, guideline);
        tovalix::FillGuidelineTexts(guideline, U'.', texts[k]);
        benchmark::DoNotOptimize(texts[k]);
    }
    for (std::size_t k = 0; k < std::min(i, count); ++k)
        for (const auto& entry : tovalix::kGuidelineResults)
            if (texts[k].Text(entry.result) != expected[k].Text(entry.result))
                Fail("BM_GuidelineVaried", k, entry.name, texts[k].Text(entry.result),
                     expected[k].Text(entry.result));
}
BENCHMARK(BM_GuidelineVaried)->Repetitions(10)->ReportAggregatesOnly(true);

void BM_FormatFixed(benchmark::State& state) {
    if (tovalix::FormatFixed(72.25, 1, U'.') != "72.3")
        Fail("BM_FormatFixed", 0, "72.25", tovalix::FormatFixed(72.25, 1, U'.'), "72.3");
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<double> dist(0, 200);
    constexpr std::size_t kCount = 4096;  // a power of two
    std::vector<double> values(kCount);
    for (double& v : values) v = dist(rng);
    std::vector<std::string> expected(kCount);
    for (std::size_t k = 0; k < kCount; ++k) expected[k] = tovalix::FormatFixed(values[k], 1, U'.');
    std::vector<std::string> texts(kCount);
    std::size_t i = 0;
    for (auto _ : state) {
        const std::size_t k = i++ & (kCount - 1);
        texts[k] = tovalix::FormatFixed(values[k], 1, U'.');
        benchmark::DoNotOptimize(texts[k]);
    }
    for (std::size_t k = 0; k < std::min(i, kCount); ++k)
        if (texts[k] != expected[k]) Fail("BM_FormatFixed", k, "text", texts[k], expected[k]);
}
BENCHMARK(BM_FormatFixed)->Repetitions(10)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
