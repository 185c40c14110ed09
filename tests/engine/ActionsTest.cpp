// Calculate and Clear over a plain view: the texts a user reads, the validity rules and faults.
#include "Actions.h"

#include "FloatFault.h"

#include "Examples.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace tovalix {
namespace {

using B = EditBox;

struct Patient {
    const char *age, *height, *weight, *cr, *cysc;
    int sex;
};

class ActionsTest : public testing::Test {
protected:
    void SetUp() override { ApplyFloatSetting(); }

    void Type(const Patient& p) {
        view.SetText(B::Edit_Age, p.age);
        view.SetText(B::Edit_Height, p.height);
        view.SetText(B::Edit_Weight, p.weight);
        view.SetText(B::Edit_Cr, p.cr);
        view.SetText(B::Edit_CysC, p.cysc);
        view.SetSexIndex(p.sex);
    }
    // The eleven result texts, in window order.
    std::vector<std::string> Results() const {
        std::vector<std::string> texts;
        for (B box : kResultBoxes) texts.push_back(view.Text(box));
        return texts;
    }

    TRenalAssessment assessment;
    PlainView view;
};

using Texts = std::vector<std::string>;
const Texts kNoResults(11);

// The complete worked example in both sexes and the published example (tests/data), with both
// separators.
struct WorkedExampleCase {
    const char* name;
    const char* example;
    char32_t separator;
};

class WorkedExampleTest : public ActionsTest,
                          public testing::WithParamInterface<WorkedExampleCase> {};

TEST_P(WorkedExampleTest, GivesTheseTexts) {
    const WorkedExampleCase& c = GetParam();
    const examples::Example& example = examples::Get(c.example);
    const bool comma = c.separator == U',';
    std::array<std::string, 5> in = example.WindowInputs();
    if (comma)
        for (std::string& text : in) text = examples::WithComma(text);
    const int sex = example.Sex();
    const int otherSex = sex == kSexMale ? kSexFemale : kSexMale;
    // A press with the other sex first, so that every text must be written by this press.
    Type({in[0].c_str(), in[1].c_str(), in[2].c_str(), in[3].c_str(), in[4].c_str(), otherSex});
    Calculate(assessment, view, c.separator);
    view.SetSexIndex(sex);
    Calculate(assessment, view, c.separator);
    EXPECT_EQ(Results(), comma ? examples::WithComma(example.WindowResults()) : example.WindowResults());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WorkedExampleTest,
    testing::Values(WorkedExampleCase{"Male", "worked-male", U'.'},
                    WorkedExampleCase{"Female", "worked-female", U'.'},
                    WorkedExampleCase{"MaleWithComma", "worked-male", U','},
                    WorkedExampleCase{"FemaleWithComma", "worked-female", U','},
                    WorkedExampleCase{"PublishedWoman70", "published-female-70", U'.'},
                    WorkedExampleCase{"PublishedWoman70WithComma", "published-female-70", U','}),
    [](const testing::TestParamInfo<WorkedExampleCase>& info) {
        return std::string(info.param.name);
    });

TEST_F(ActionsTest, EachResultNeedsOnlyItsInputs) {
    struct Case {
        Patient patient;
        Texts shown;  // "?" = some text, "" = empty
    } cases[] = {
        // age, sex and creatinine only: sections 2 and 3 give estimate and stage
        {{"60", "", "", "0.9", "", kSexMale}, {"", "", "", "?", "", "?", "", "?", "", "?", ""}},
        // an invalid age: only the BSA boxes
        {{"45.0", "170", "65", "0.9", "0.8", kSexMale}, {"", "", "?", "", "", "", "?", "", "", "", ""}},
        {{"45歳", "170", "65", "0.9", "0.8", kSexMale}, {"", "", "?", "", "", "", "?", "", "", "", ""}},
        // sex not given (index 0 or none): only the BSA
        {{"60", "170", "65", "0.9", "0.8", kSexEmpty}, {"", "", "?", "", "", "", "?", "", "", "", ""}},
        {{"60", "170", "65", "0.9", "0.8", kSexNone}, {"", "", "?", "", "", "", "?", "", "", "", ""}},
        // cystatin C only with age and sex
        {{"60", "", "", "", "0.8", kSexFemale}, {"", "", "", "", "", "", "", "", "", "", "?"}},
        // unreadable height: no BSA, no uncorrected values
        {{"60", "abc", "65", "0.9", "0.8", kSexMale}, {"?", "?", "", "?", "", "?", "", "?", "", "?", "?"}},
        // nothing typed
        {{"", "", "", "", "", kSexNone}, kNoResults},
    };
    for (const Case& c : cases) {
        PlainView fresh;
        view = fresh;
        Type(c.patient);
        Calculate(assessment, view, U'.');
        const Texts got = Results();
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_EQ(!got[i].empty(), c.shown[i] == "?")
                << "age \"" << c.patient.age << "\" box " << EditBoxName(kResultBoxes[i]);
    }
}

TEST_F(ActionsTest, InputsAreTrimmedAndReadByTheirRules) {
    Type({" 60\t", "", "", "\r\n0.9 ", "", kSexMale});
    Calculate(assessment, view, U'.');
    EXPECT_EQ(view.Text(B::Edit_eGFR2), "63.8");
    EXPECT_EQ(view.Text(B::Edit_Age), " 60\t") << "input boxes are never rewritten";

    Type({"$3C", "", "", "0.9", "", kSexMale});  // 0x3C = 60
    Calculate(assessment, view, U'.');
    EXPECT_EQ(view.Text(B::Edit_eGFR2), "63.8");

    Type({"６０", "", "", "0.9", "", kSexMale});
    Calculate(assessment, view, U'.');
    EXPECT_EQ(view.Text(B::Edit_eGFR2), "");
}

// The batch tool reads each text once and hands the readings to Calculate: that path must give
// the same assessment and texts as Calculate reading the boxes itself.
TEST_F(ActionsTest, CalculateFromReadingsMatchesCalculateFromTheBoxes) {
    const Patient patients[] = {
        {"60", "170", "65", "0.9", "0.8", kSexMale},  {"60", "170", "65", "0.9", "0.8", kSexFemale},
        {" 60\t", "", "", "\r\n0.9 ", "", kSexMale}, {"$3C", "1.7e2", "65", "-0", "", kSexFemale},
        {"45.0", "abc", "65", "0.9", "0.8", kSexMale}, {"150", "250", "300", "20", "10", kSexEmpty},
        {"18", "100", "20", "0.1", "0.2", kSexNone},  {"", "", "", "", "", kSexNone},
    };
    for (const char32_t separator : {U'.', U','}) {
        for (const Patient& p : patients) {
            Type(p);
            // A fault must be the same fault on both paths.
            std::string boxFault, readingFault;
            TRenalAssessment fromBoxes;
            try {
                Calculate(fromBoxes, view, separator);
            } catch (const EFloatFault& fault) {
                boxFault = fault.what();
            }
            const Texts boxTexts = Results();

            PlainView other;
            TRenalAssessment fromReadings;
            const InputReadings readings =
                ReadInputTexts(p.age, p.height, p.weight, p.cr, p.cysc, separator);
            try {
                Calculate(fromReadings, readings, p.sex, other, separator);
            } catch (const EFloatFault& fault) {
                readingFault = fault.what();
            }
            EXPECT_EQ(readingFault, boxFault) << p.age << " " << p.cr;
            Texts readingTexts;
            for (B box : kResultBoxes) readingTexts.push_back(other.Text(box));
            if (boxFault.empty()) {  // after a fault each view keeps the texts it had before
                EXPECT_EQ(readingTexts, boxTexts) << p.age << " " << p.height;
            }
            EXPECT_TRUE(fromReadings == fromBoxes) << p.age;
        }
    }
}

TEST_F(ActionsTest, NegativeZeroCreatinineShowsZero) {
    Type({"60", "", "", "-0", "", kSexMale});
    Calculate(assessment, view, U'.');
    EXPECT_EQ(view.Text(B::Edit_eGFR2), "0.0");
    EXPECT_EQ(view.Text(B::Edit_Byouki2), "5期");
    EXPECT_EQ(view.Text(B::Edit_eGFR3), "0.0");
}

TEST_F(ActionsTest, FocusReturnsToAgeAfterCalculateAndClear) {
    view.ActivateControl(B::Edit_CysC);
    Calculate(assessment, view, U'.');
    EXPECT_EQ(view.ActiveControl(), B::Edit_Age);
    view.ActivateControl(B::Edit_Cr);
    Clear(assessment, view);
    EXPECT_EQ(view.ActiveControl(), B::Edit_Age);
}

TEST_F(ActionsTest, FaultKeepsEveryResultBoxAndTheFocus) {
    Type({"60", "170", "65", "0.9", "0.8", kSexMale});
    Calculate(assessment, view, U'.');
    const Texts before = Results();
    view.SetText(B::Edit_Cr, "0");
    view.ActivateControl(B::Edit_Cr);
    for (int press = 0; press < 3; ++press) {
        try {
            Calculate(assessment, view, U'.');
            FAIL() << "no fault";
        } catch (const EFloatFault& f) {
            EXPECT_EQ(WithFinalPeriod(f.what()), "0 による浮動小数点数除算.");
        }
        EXPECT_EQ(Results(), before);
        EXPECT_EQ(view.ActiveControl(), B::Edit_Cr);
    }
    // The assessment keeps the inputs just read and the results before the fault.
    EXPECT_EQ(assessment.FCr, 0);
    EXPECT_TRUE(assessment.FFlBSA);
    EXPECT_FALSE(assessment.FFleGFR1);
    // Afterwards a good press gives the right texts again.
    view.SetText(B::Edit_Cr, "0.9");
    Calculate(assessment, view, U'.');
    EXPECT_EQ(Results(), before);
}

TEST_F(ActionsTest, CalculateTwiceGivesTheSameTexts) {
    Type({"60", "170", "65", "0.9", "0.8", kSexFemale});
    Calculate(assessment, view, U'.');
    const Texts first = Results();
    const TRenalAssessment firstState = assessment;
    Calculate(assessment, view, U'.');
    EXPECT_EQ(Results(), first);
    EXPECT_EQ(assessment, firstState);
}

TEST_F(ActionsTest, ClearEmptiesEverythingAndSelectsTheEmptySex) {
    Type({"60", "170", "65", "0.9", "0.8", kSexFemale});
    Calculate(assessment, view, U'.');
    Clear(assessment, view);
    for (B box : kInputBoxes) EXPECT_EQ(view.Text(box), "") << EditBoxName(box);
    EXPECT_EQ(Results(), kNoResults);
    EXPECT_EQ(view.SexIndex(), kSexEmpty);
    EXPECT_EQ(assessment, TRenalAssessment{});
    // Calculate right after Clear: all empty, no fault.
    Calculate(assessment, view, U'.');
    EXPECT_EQ(Results(), kNoResults);
}

TEST(TRenalAssessment, ResetGivesTheFreshRecord) {
    TRenalAssessment a;
    a.FSex = 2;
    a.FFlSex = true;
    a.FeGFR3 = -0.0;
    a.FByouki1 = 4;
    a.FFlBSA = true;
    EXPECT_FALSE(a == TRenalAssessment{});
    a.Reset();
    EXPECT_EQ(a, TRenalAssessment{});
    EXPECT_EQ(a.FSex, 0);
}

TEST(WithFinalPeriod, AppendsAfterCharactersBeyondThePoint) {
    EXPECT_EQ(WithFinalPeriod("浮動小数点数のオーバーフロー"), "浮動小数点数のオーバーフロー.");
    EXPECT_EQ(WithFinalPeriod("done."), "done.");
    EXPECT_EQ(WithFinalPeriod("a!"), "a!");
    EXPECT_EQ(WithFinalPeriod("x"), "x.");
    EXPECT_EQ(WithFinalPeriod(""), "");
}

}  // namespace
}  // namespace tovalix
