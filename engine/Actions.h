// The Calculate and Clear actions over a small view of the window.
//
// Path from typed text to result text:
//   view texts --TrimText/ReadInteger/ReadDecimal--> TRenalAssessment inputs and flags
//   --Calc_All: Calc_BSA, Calc_eGFR1..4 (Formulas.h)--> results and flags
//   --FormatFixed/StageText--> the eleven result boxes of the view.
// An arithmetic fault (EFloatFault) leaves Calculate before any result box is touched.
#pragma once

#include "NumberText.h"
#include "RenalAssessment.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tovalix {

// The edit boxes the actions read and write, by their names in the window.
enum class EditBox {
    Edit_Age,
    Edit_Height,
    Edit_Weight,
    Edit_Cr,
    Edit_CysC,
    Edit_eGFR1,
    Edit_Byouki1,
    Edit_BSA2,
    Edit_eGFR2,
    Edit_eGFRNet2,
    Edit_Byouki2,
    Edit_BSA3,
    Edit_eGFR3,
    Edit_eGFRNet3,
    Edit_Byouki3,
    Edit_eGFR4,
};

// The one table of the edit boxes: the input boxes, then the result boxes in the window's
// section order, each with its control name. Everything that lists boxes derives from it.
struct EditBoxEntry {
    EditBox box;
    std::string_view name;
};
inline constexpr std::array<EditBoxEntry, 16> kEditBoxes = {{
    {EditBox::Edit_Age, "Edit_Age"},
    {EditBox::Edit_Height, "Edit_Height"},
    {EditBox::Edit_Weight, "Edit_Weight"},
    {EditBox::Edit_Cr, "Edit_Cr"},
    {EditBox::Edit_CysC, "Edit_CysC"},
    {EditBox::Edit_eGFR1, "Edit_eGFR1"},
    {EditBox::Edit_Byouki1, "Edit_Byouki1"},
    {EditBox::Edit_BSA2, "Edit_BSA2"},
    {EditBox::Edit_eGFR2, "Edit_eGFR2"},
    {EditBox::Edit_eGFRNet2, "Edit_eGFRNet2"},
    {EditBox::Edit_Byouki2, "Edit_Byouki2"},
    {EditBox::Edit_BSA3, "Edit_BSA3"},
    {EditBox::Edit_eGFR3, "Edit_eGFR3"},
    {EditBox::Edit_eGFRNet3, "Edit_eGFRNet3"},
    {EditBox::Edit_Byouki3, "Edit_Byouki3"},
    {EditBox::Edit_eGFR4, "Edit_eGFR4"},
}};
inline constexpr int kEditBoxCount = static_cast<int>(kEditBoxes.size());
inline constexpr int kInputBoxCount = 5;

// The table is indexed by the enumeration.
static_assert([] {
    for (std::size_t i = 0; i < kEditBoxes.size(); ++i)
        if (static_cast<std::size_t>(kEditBoxes[i].box) != i) return false;
    return true;
}());

namespace detail {
template <std::size_t N>
constexpr std::array<EditBox, N> BoxesFrom(std::size_t first) {
    std::array<EditBox, N> boxes{};
    for (std::size_t i = 0; i < N; ++i) boxes[i] = kEditBoxes[first + i].box;
    return boxes;
}
}  // namespace detail

inline constexpr std::array<EditBox, kInputBoxCount> kInputBoxes =
    detail::BoxesFrom<kInputBoxCount>(0);
inline constexpr std::array<EditBox, kEditBoxCount - kInputBoxCount> kResultBoxes =
    detail::BoxesFrom<kEditBoxCount - kInputBoxCount>(kInputBoxCount);

// The control name, e.g. "Edit_eGFRNet2".
constexpr std::string_view EditBoxName(EditBox box) {
    return kEditBoxes[static_cast<std::size_t>(box)].name;
}

// Sex list indexes: -1 nothing selected, 0 the empty entry, 1 male, 2 female.
inline constexpr int kSexNone = -1, kSexEmpty = 0, kSexMale = 1, kSexFemale = 2;

// The assessment's sex code for a sex list index: the list's entries and the codes happen to
// share their numbers, but they are different things; this is the one place that maps them.
constexpr std::int32_t SexCodeFromListIndex(int index) {
    switch (index) {
    case kSexMale: return kSexCodeMale;
    case kSexFemale: return kSexCodeFemale;
    default: return kSexCodeNotGiven;  // no selection, or the empty entry
    }
}

// What the actions need of a window. Texts are UTF-8.
class AssessmentView {
public:
    virtual ~AssessmentView() = default;
    virtual std::string Text(EditBox box) const = 0;
    virtual void SetText(EditBox box, std::string_view text) = 0;
    virtual int SexIndex() const = 0;
    virtual void SetSexIndex(int index) = 0;
    // Gives the keyboard focus to a box; the actions only ever activate Edit_Age.
    virtual void ActivateControl(EditBox box) = 0;
};

// A window-free view over plain strings, for the batch tool and tests.
class PlainView final : public AssessmentView {
public:
    std::string Text(EditBox box) const override { return texts_[Index(box)]; }
    void SetText(EditBox box, std::string_view text) override { texts_[Index(box)] = text; }
    int SexIndex() const override { return sexIndex_; }
    void SetSexIndex(int index) override { sexIndex_ = index; }
    void ActivateControl(EditBox box) override { active_ = box; }

    const std::string& TextRef(EditBox box) const { return texts_[Index(box)]; }
    EditBox ActiveControl() const { return active_; }

private:
    static std::size_t Index(EditBox box) { return static_cast<std::size_t>(box); }
    std::array<std::string, kEditBoxCount> texts_{};
    int sexIndex_ = kSexNone;
    EditBox active_ = EditBox::Edit_Age;
};

// The five input boxes' texts as Calculate reads them: each trimmed, the age by ReadInteger,
// the others by ReadDecimal; a text that is not read is not given.
struct InputReadings {
    ReadResult<std::int32_t> age;
    ReadResult<double> height, weight, cr, cysC;
};
InputReadings ReadInputTexts(std::string_view age, std::string_view height,
                             std::string_view weight, std::string_view cr, std::string_view cysC,
                             char32_t decimalSeparator);

// Reads the inputs, runs the calculations and writes the result boxes, then activates Edit_Age.
// Throws EFloatFault on an arithmetic fault; the result boxes then keep their texts.
void Calculate(TRenalAssessment& assessment, AssessmentView& view, char32_t decimalSeparator);

// The same from inputs already read (ReadInputTexts) and a sex list index, for a front end that
// needs the readings itself (the batch tool's warnings): the view's input boxes are not read.
void Calculate(TRenalAssessment& assessment, const InputReadings& inputs, int sexIndex,
               AssessmentView& view, char32_t decimalSeparator);

// The Japanese equation's eGFRcreat as Calculate leaves it, nothing where it leaves none
// (an input missing, or a fault in any estimate). Where no estimate can fault (every input of an
// ordinary size) only this one is calculated; otherwise all are, as Calculate does, and a
// fault throws EFloatFault. The rest of `assessment` is not the press's record afterwards.
std::optional<double> JapaneseCreatinineEstimate(TRenalAssessment& assessment, const InputReadings& inputs,
                                                 int sexIndex);

// Resets the assessment, empties every box, selects the empty sex entry, activates Edit_Age.
void Clear(TRenalAssessment& assessment, AssessmentView& view);

}  // namespace tovalix
