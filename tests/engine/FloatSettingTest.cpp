// Reading and calculating under whatever x87 setting the caller's thread left: the engine sets up
// its own and gives the caller's back. Its own program, so that the first reading of the process
// (which sets up the reader's limit) happens under a foreign setting.
#include "Actions.h"
#include "NumberText.h"
#include "RenalAssessment.h"

#include <gtest/gtest.h>

#include <array>

namespace tovalix {
namespace {

unsigned short ControlWord() {
    unsigned short word;
    asm volatile("fnstcw %0" : "=m"(word)::"memory");
    return word;
}

void SetControlWord(unsigned short word) { asm volatile("fldcw %0" ::"m"(word) : "memory"); }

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
    for (const unsigned short word : kForeignWords) {
        SCOPED_TRACE(word);
        PlainView view;
        view.SetText(EditBox::Edit_Age, "60");
        view.SetText(EditBox::Edit_Height, "170");
        view.SetText(EditBox::Edit_Weight, "65");
        view.SetText(EditBox::Edit_Cr, "0.9");
        view.SetText(EditBox::Edit_CysC, "0.8");
        view.SetSexIndex(kSexMale);
        TRenalAssessment assessment;
        SetControlWord(word);
        const ReadResult<double> third = ReadDecimal("0.3333333333333333333", U'.');
        Calculate(assessment, view, U'.');
        const unsigned short after = ControlWord();
        SetControlWord(0x037F);
        EXPECT_EQ(after, word);
        EXPECT_EQ(third.value, 1.0 / 3);
        EXPECT_EQ(view.Text(EditBox::Edit_eGFR1), "80.2");
        EXPECT_EQ(view.Text(EditBox::Edit_BSA2), "1.75");
        EXPECT_EQ(view.Text(EditBox::Edit_eGFR2), "63.8");
        EXPECT_EQ(view.Text(EditBox::Edit_eGFRNet2), "64.7");
        EXPECT_EQ(view.Text(EditBox::Edit_eGFR3), "67.2");
        EXPECT_EQ(view.Text(EditBox::Edit_eGFRNet3), "68.1");
        EXPECT_EQ(view.Text(EditBox::Edit_eGFR4), "94.6");
    }
}

}  // namespace
}  // namespace tovalix
