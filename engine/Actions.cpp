// Calculate and Clear: inputs from the view into the assessment, results back as texts.
#include "Actions.h"

#include "Arithmetic.h"
#include "Formulas.h"
#include "NumberText.h"

namespace tovalix {

namespace {

// The box shows the value when its flag is up and is empty otherwise. Nothing between emptying
// and showing can fail, so one write gives the same box as the two. The texts are built in
// buffers and copied into the boxes once.
void ShowFixed(AssessmentView& view, EditBox box, bool flag, double value, int decimals,
               const Utf8Char& separator) {
    view.SetText(box, flag ? FormatFixedText(value, decimals, separator).View() : std::string_view());
}

// Calc_Byouki gives every stage that is shown, so it is always one of StageText's five.
void ShowStage(AssessmentView& view, EditBox box, bool flag, std::int32_t stage) {
    view.SetText(box, flag ? StageText(stage) : std::string_view());
}

}  // namespace

InputReadings ReadInputTexts(std::string_view age, std::string_view height,
                             std::string_view weight, std::string_view cr, std::string_view cysC,
                             char32_t separatorChar) {
    const Utf8Char separator(separatorChar);
    InputReadings r;
    r.age = ReadInteger(TrimText(age));
    r.height = ReadDecimal(TrimText(height), separator);
    r.weight = ReadDecimal(TrimText(weight), separator);
    r.cr = ReadDecimal(TrimText(cr), separator);
    r.cysC = ReadDecimal(TrimText(cysC), separator);
    return r;
}

void Calculate(TRenalAssessment& a, AssessmentView& view, char32_t separator) {
    const InputReadings inputs = ReadInputTexts(
        view.Text(EditBox::Edit_Age), view.Text(EditBox::Edit_Height),
        view.Text(EditBox::Edit_Weight), view.Text(EditBox::Edit_Cr),
        view.Text(EditBox::Edit_CysC), separator);
    Calculate(a, inputs, view.SexIndex(), view, separator);
}

namespace {

// Puts the readings into the assessment. A value that is not read is 0 with its flag down.
void TakeInputs(TRenalAssessment& a, const InputReadings& inputs, int sexIndex) {
    auto take = [](const auto& read, auto& value, bool& flag) {
        value = read.ok ? read.value : 0;
        flag = read.ok;
    };
    take(inputs.age, a.FAge, a.FFlAge);
    take(inputs.height, a.FHeight, a.FFlHeight);
    take(inputs.weight, a.FWeight, a.FFlWeight);
    take(inputs.cr, a.FCr, a.FFlCr);
    take(inputs.cysC, a.FCysC, a.FFlCysC);
    a.FSex = SexCodeFromListIndex(sexIndex);
    a.FFlSex = a.FSex != kSexCodeNotGiven;
}

// The same, then the calculations, under the caller's setting scope; a fault leaves every result
// as it was.
void TakeInputsAndCalculate(TRenalAssessment& a, const InputReadings& inputs, int sexIndex) {
    TakeInputs(a, inputs, sexIndex);
    Calc_All(a);
}

// Inputs with which no estimate can fault: every number given lies from 1e-3 to 1e4, and the age
// is a whole number of years from 1 to 150. Products, quotients and powers (every exponent below
// 2 in size) of such numbers stay far inside the range of a double, none is a division by zero,
// and no power has a negative base.
bool NoEstimateCanFault(const InputReadings& in) {
    const auto ordinary = [](const ReadResult<double>& read) {
        return !read.ok || (read.value >= 1e-3 && read.value <= 1e4);
    };
    return (!in.age.ok || (in.age.value >= 1 && in.age.value <= 150)) && ordinary(in.height) &&
           ordinary(in.weight) && ordinary(in.cr) && ordinary(in.cysC);
}

}  // namespace

std::optional<double> JapaneseCreatinineEstimate(TRenalAssessment& a, const InputReadings& inputs,
                                                 int sexIndex) {
    [[maybe_unused]] const arith::FloatSettingScope floatSetting;
    if (NoEstimateCanFault(inputs)) {
        TakeInputs(a, inputs, sexIndex);
        a.FFleGFR3 = false;
        Calc_eGFR3(a);
    } else {
        TakeInputsAndCalculate(a, inputs, sexIndex);
    }
    return a.FFleGFR3 ? std::optional<double>(a.FeGFR3) : std::nullopt;
}

void Calculate(TRenalAssessment& a, const InputReadings& inputs, int sexIndex,
               AssessmentView& view, char32_t separatorChar) {
    // The unit's setting for this calculation, whatever the caller's thread had. (Reading
    // applies it for itself.)
    [[maybe_unused]] const arith::FloatSettingScope floatSetting;
    TakeInputsAndCalculate(a, inputs, sexIndex);

    const Utf8Char separator(separatorChar);

    ShowFixed(view, EditBox::Edit_eGFR1, a.FFleGFR1, a.FeGFR1, 1, separator);
    ShowStage(view, EditBox::Edit_Byouki1, a.FFlByouki1, a.FByouki1);

    // Both BSA boxes show the same value: one text serves the two.
    const ResultText bsaText = a.FFlBSA ? FormatFixedText(a.FBSA, 2, separator) : ResultText();
    view.SetText(EditBox::Edit_BSA2, bsaText.View());
    ShowFixed(view, EditBox::Edit_eGFR2, a.FFleGFR2, a.FeGFR2, 1, separator);
    ShowFixed(view, EditBox::Edit_eGFRNet2, a.FFleGFRNet2, a.FeGFRNet2, 1, separator);
    ShowStage(view, EditBox::Edit_Byouki2, a.FFlByouki2, a.FByouki2);

    view.SetText(EditBox::Edit_BSA3, bsaText.View());
    ShowFixed(view, EditBox::Edit_eGFR3, a.FFleGFR3, a.FeGFR3, 1, separator);
    ShowFixed(view, EditBox::Edit_eGFRNet3, a.FFleGFRNet3, a.FeGFRNet3, 1, separator);
    ShowStage(view, EditBox::Edit_Byouki3, a.FFlByouki3, a.FByouki3);

    ShowFixed(view, EditBox::Edit_eGFR4, a.FFleGFR4, a.FeGFR4, 1, separator);

    view.ActivateControl(EditBox::Edit_Age);
}

void Clear(TRenalAssessment& a, AssessmentView& view) {
    a.Reset();
    for (EditBox box : kInputBoxes) view.SetText(box, {});
    view.SetSexIndex(kSexEmpty);
    for (EditBox box : kResultBoxes) view.SetText(box, {});
    view.ActivateControl(EditBox::Edit_Age);
}

}  // namespace tovalix
