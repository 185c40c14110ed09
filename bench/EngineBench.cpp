// Speed of one whole Calculate action (five texts in, eleven texts out) and of the formatter.
#include "Actions.h"
#include "FloatFault.h"
#include "NumberText.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

using tovalix::EditBox;

// The worked example: the benchmark aborts if a fast answer is a wrong one.
void CheckWorkedExample(const tovalix::PlainView& view) {
    if (view.TextRef(EditBox::Edit_eGFR1) != "80.2" || view.TextRef(EditBox::Edit_eGFR4) != "94.6" ||
        view.TextRef(EditBox::Edit_eGFRNet3) != "68.1") {
        std::fprintf(stderr, "wrong results\n");
        std::abort();
    }
}

void BM_CalculateWorkedExample(benchmark::State& state) {
    tovalix::ApplyFloatSetting();
    tovalix::TRenalAssessment assessment;
    tovalix::PlainView view;
    view.SetText(EditBox::Edit_Age, "60");
    view.SetText(EditBox::Edit_Height, "170");
    view.SetText(EditBox::Edit_Weight, "65");
    view.SetText(EditBox::Edit_Cr, "0.9");
    view.SetText(EditBox::Edit_CysC, "0.8");
    view.SetSexIndex(tovalix::kSexMale);
    for (auto _ : state) {
        tovalix::Calculate(assessment, view, U'.');
        benchmark::DoNotOptimize(view);
    }
    CheckWorkedExample(view);
}
BENCHMARK(BM_CalculateWorkedExample)->Repetitions(10)->ReportAggregatesOnly(true);

// Varied patients, fixed seed: different digit counts and both sexes.
void BM_CalculateVaried(benchmark::State& state) {
    tovalix::ApplyFloatSetting();
    std::mt19937 rng(1215);
    std::vector<std::array<std::string, 5>> patients;
    char buf[32];
    for (int i = 0; i < 1024; ++i) {
        std::array<std::string, 5> p;
        p[0] = std::to_string(18 + rng() % 80);
        std::snprintf(buf, sizeof buf, "%.1f", 140 + (rng() % 500) / 10.0); p[1] = buf;
        std::snprintf(buf, sizeof buf, "%.1f", 35 + (rng() % 800) / 10.0); p[2] = buf;
        std::snprintf(buf, sizeof buf, "%.2f", 0.4 + (rng() % 500) / 100.0); p[3] = buf;
        std::snprintf(buf, sizeof buf, "%.2f", 0.5 + (rng() % 300) / 100.0); p[4] = buf;
        patients.push_back(p);
    }
    tovalix::TRenalAssessment assessment;
    tovalix::PlainView view;
    std::size_t i = 0;
    for (auto _ : state) {
        const auto& p = patients[i++ & 1023];
        for (std::size_t k = 0; k < 5; ++k) view.SetText(tovalix::kInputBoxes[k], p[k]);
        view.SetSexIndex(1 + static_cast<int>(i & 1));
        tovalix::Calculate(assessment, view, U'.');
        benchmark::DoNotOptimize(view);
    }
}
BENCHMARK(BM_CalculateVaried)->Repetitions(10)->ReportAggregatesOnly(true);

void BM_FormatFixed(benchmark::State& state) {
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<double> dist(0, 200);
    std::vector<double> values(4096);
    for (double& v : values) v = dist(rng);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(tovalix::FormatFixed(values[i++ & 4095], 1, U'.'));
    }
    if (tovalix::FormatFixed(72.25, 1, U'.') != "72.3") std::abort();
}
BENCHMARK(BM_FormatFixed)->Repetitions(10)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
