// Texts that repeat a rule of the engine's, held against the engine: the G and A categories, the
// dipstick's grades and the referral's age in --help, and the G bands of the page's course chart
// (web/course.js), each band's boundary on both sides.
#include "CliMessages.h"
#include "Guideline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace tovalix;

// A band as a text gives it: "G2 60〜89" (from 60, up to 89 written), "G1 90以上", "G5 15未満".
struct Band {
    std::string name;
    std::string text;  // as written, for the messages
    std::optional<double> low, high, below;
};

std::vector<Band> BandsOf(const std::string& list, const std::string& separator) {
    static const std::regex piece(R"(^(\S+) ([0-9.]+)(以上|〜([0-9.]+)|未満)$)");
    std::vector<Band> bands;
    std::size_t start = 0;
    while (start <= list.size()) {
        const std::size_t end = std::min(list.find(separator, start), list.size());
        const std::string text = list.substr(start, end - start);
        std::smatch m;
        if (!std::regex_match(text, m, piece)) {
            ADD_FAILURE() << "a band I cannot read: " << text;
            break;
        }
        Band band{m[1], text, {}, {}, {}};
        const double value = std::stod(m[2]);
        if (m[3] == "未満")
            band.below = value;
        else
            band.low = value;
        if (m[4].matched)
            band.high = std::stod(m[4]);
        bands.push_back(band);
        start = end + separator.size();
    }
    return bands;
}

// Each band holds its lowest value, and the value just below it belongs elsewhere; a band below a
// bound holds the value just below it and not the bound.
void ExpectBands(const std::vector<Band>& bands, const std::function<std::string(double)>& category) {
    const auto below = [](double x) { return std::nextafter(x, -std::numeric_limits<double>::infinity()); };
    for (const Band& band : bands) {
        if (band.low) {
            EXPECT_EQ(category(*band.low), band.name) << band.text;
            if (*band.low > 0) {
                EXPECT_NE(category(below(*band.low)), band.name) << band.text;
            }
        }
        if (band.high) {
            EXPECT_EQ(category(*band.high), band.name) << band.text;
        }
        if (band.below) {
            EXPECT_EQ(category(below(*band.below)), band.name) << band.text;
            EXPECT_NE(category(*band.below), band.name) << band.text;
        }
    }
}

std::string Between(const std::string& text, const std::string& before, const std::string& after) {
    const std::size_t start = text.find(before);
    if (start == std::string::npos)
        return {};
    const std::size_t from = start + before.size();
    return text.substr(from, text.find(after, from) - from);
}

const auto kG = [](double x) { return std::string(GCategoryText(Calc_GCategory(x))); };

TEST(Copies, TheHelpsCategoriesAreTheEngines) {
    const std::string help = batch::HelpText("", "", "", "", "", "", "", "", "", "");
    const std::vector<Band> g = BandsOf(Between(help, "G 区分 (", ")"), "、");
    EXPECT_EQ(g.size(), 6u);
    ExpectBands(g, kG);
    const std::vector<Band> albumin = BandsOf(Between(help, "尿アルブミン/Cr比 (", " mg/gCr)"), "、");
    const std::vector<Band> protein = BandsOf(Between(help, "尿蛋白/Cr比 (", " g/gCr)"), "、");
    EXPECT_EQ(albumin.size(), 3u);
    EXPECT_EQ(protein.size(), 3u);
    ExpectBands(albumin, [](double x) { return std::string(ACategoryText(ACategoryFromUACR(x))); });
    ExpectBands(protein, [](double x) { return std::string(ACategoryText(ACategoryFromUPCR(x))); });
    // The dipstick's grades, and the age of the referral's G3a A1 cell.
    EXPECT_NE(help.find(std::string("(") + std::string(DipstickText(UrineDipstick::Negative)) + " A1、" +
                        std::string(DipstickText(UrineDipstick::Trace)) + " A2、" +
                        std::string(DipstickText(UrineDipstick::Plus1)) + "以上 A3)"),
              std::string::npos);
    EXPECT_EQ(ACategoryFromDipstick(UrineDipstick::Trace), AlbuminuriaCategory::A2);
    EXPECT_EQ(ACategoryFromDipstick(UrineDipstick::Plus1), AlbuminuriaCategory::A3);
    const std::string g3a = Between(help, "G3a     A1 は", "歳未満なら紹介、");
    ASSERT_FALSE(g3a.empty());
    const int age = std::stoi(g3a);
    EXPECT_NE(help.find("、" + g3a + "歳以上なら生活指導"), std::string::npos);
    EXPECT_EQ(Calc_Referral(GfrCategory::G3a, AlbuminuriaCategory::A1, std::nullopt, age - 1), Referral::Refer);
    EXPECT_EQ(Calc_Referral(GfrCategory::G3a, AlbuminuriaCategory::A1, std::nullopt, age),
              Referral::LifestyleAndFollowUp);
}

TEST(Copies, ThePagesCourseChartHasTheEnginesGBands) {
#ifndef TOVALIX_SOURCE_DIR
    GTEST_SKIP() << "the sources are not beside a cross-compiled test";
#else
    std::ifstream file(TOVALIX_SOURCE_DIR "/web/course.js");
    ASSERT_TRUE(file) << "web/course.js";
    std::stringstream text;
    text << file.rdbuf();
    const std::string script = text.str();
    static const std::regex entry(R"(\{ name: '(G\w+)', low: ([0-9.]+) \})");
    std::vector<Band> bands;
    for (auto it = std::sregex_iterator(script.begin(), script.end(), entry); it != std::sregex_iterator(); ++it)
        bands.push_back({(*it)[1], (*it)[0], std::stod((*it)[2]), {}, {}});
    EXPECT_EQ(bands.size(), 6u);
    ExpectBands(bands, kG);
#endif
}

}  // namespace
