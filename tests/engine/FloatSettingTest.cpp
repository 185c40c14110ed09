// Reading and calculating under whatever x87 setting the caller's thread left: the engine sets up
// its own and gives the caller's back. Its own program, so that the first reading of the process
// (which sets up the reader's limit) happens under a foreign setting.
#include "Actions.h"
#include "FloatFault.h"
#include "NumberText.h"
#include "RenalAssessment.h"

#include "Examples.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace tovalix {
namespace {

unsigned short ControlWord() {
    unsigned short word;
    asm volatile("fnstcw %0" : "=m"(word)::"memory");
    return word;
}

void SetControlWord(unsigned short word) { asm volatile("fldcw %0" ::"m"(word) : "memory"); }

// The six exception flags of the status word.
unsigned short RaisedFlags() {
    unsigned short status;
    asm volatile("fnstsw %0" : "=am"(status)::"memory");
    return status & 0x3F;
}

// Precision and rounding other than the engine's 64-bit significand, round to nearest.
constexpr std::array<unsigned short, 4> kForeignWords = {
    0x0F7F,  // round toward zero
    0x027F,  // 53-bit significand
    0x007F,  // 24-bit significand
    0x0B7F,  // round up
};

// Must stay the first test of this program.
TEST(FloatSetting, FirstReadingUnderAForeignSettingSetsUpTheLimitRight) {
    SetControlWord(kForeignWords[0]);
    // Toward zero, the limit 1.7e308 would come out below itself and refuse its own text.
    const ReadResult<double> limit = ReadDecimal("1.7e308", U'.');
    const ReadResult<double> tenth = ReadDecimal("0.1", U'.');
    EXPECT_EQ(ControlWord(), kForeignWords[0]);
    SetControlWord(0x037F);
    EXPECT_TRUE(limit.ok);
    EXPECT_EQ(limit.value, 1.7e308);
    EXPECT_EQ(tenth.value, 0.1);
}

TEST(FloatSetting, ReadingAndCalculateGiveTheSameUnderEverySetting) {
    const examples::Example& worked = examples::Get("worked-male");
    const std::array<std::string, 5> inputs = worked.WindowInputs();
    for (const unsigned short word : kForeignWords) {
        SCOPED_TRACE(word);
        PlainView view;
        for (std::size_t i = 0; i < inputs.size(); ++i) view.SetText(kInputBoxes[i], inputs[i]);
        view.SetSexIndex(worked.Sex());
        TRenalAssessment assessment;
        SetControlWord(word);
        const ReadResult<double> third = ReadDecimal("0.3333333333333333333", U'.');
        Calculate(assessment, view, U'.');
        const unsigned short after = ControlWord();
        SetControlWord(0x037F);
        EXPECT_EQ(after, word);
        EXPECT_EQ(third.value, 1.0 / 3);
        std::vector<std::string> results;
        for (const EditBox box : kResultBoxes) results.push_back(view.Text(box));
        EXPECT_EQ(results, worked.WindowResults());
    }
}

// The windows set nothing themselves, not even after a fault's error box: a fault must leave the
// caller's setting and no raised flag, so that the next press calculates as a first one does.
TEST(FloatSetting, AFaultLeavesNothingBehindForTheNextPress) {
    const examples::Example& worked = examples::Get("worked-male");
    const std::array<std::string, 5> inputs = worked.WindowInputs();
    std::array<std::string, 5> faulting = inputs;  // creatinine 0: a division by zero
    for (std::size_t i = 0; i < inputs.size(); ++i)
        if (kInputBoxes[i] == EditBox::Edit_Cr) faulting[i].assign(1, '0');
    PlainView view;
    view.SetSexIndex(worked.Sex());
    TRenalAssessment assessment;
    for (std::size_t i = 0; i < inputs.size(); ++i) view.SetText(kInputBoxes[i], faulting[i]);
    SetControlWord(kForeignWords[1]);
    bool faulted = false;
    try {
        Calculate(assessment, view, U'.');
    } catch (const EFloatFault&) {
        faulted = true;
    }
    const unsigned short word = ControlWord();
    const unsigned short flags = RaisedFlags();
    for (std::size_t i = 0; i < inputs.size(); ++i) view.SetText(kInputBoxes[i], inputs[i]);
    Calculate(assessment, view, U'.');
    SetControlWord(0x037F);
    EXPECT_TRUE(faulted);
    EXPECT_EQ(word, kForeignWords[1]);
    EXPECT_EQ(flags, 0);
    std::vector<std::string> results;
    for (const EditBox box : kResultBoxes) results.push_back(view.Text(box));
    EXPECT_EQ(results, worked.WindowResults());
}

}  // namespace
}  // namespace tovalix
