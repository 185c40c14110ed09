// Calculate and Clear: inputs from the view into the assessment, results back as texts.
#include "Actions.h"

#include "Arithmetic.h"
#include "Formulas.h"
#include "NumberText.h"

namespace tovalix {

namespace {

void ReadDecimalInto(const AssessmentView& view, EditBox box, char32_t separator, double& value,
                     bool& flag) {
    value = 0;
    const ReadResult<double> r = ReadDecimal(TrimText(view.Text(box)), separator);
    if (r.ok) value = r.value;
    flag = r.ok;
}

// The box shows the value when its flag is up and is empty otherwise. Nothing between emptying
// and showing can fail, so one write gives the same box as the two.
void ShowFixed(AssessmentView& view, EditBox box, bool flag, double value, int decimals,
               char32_t separator) {
    view.SetText(box, flag ? FormatFixed(value, decimals, separator) : std::string());
}

void ShowStage(AssessmentView& view, EditBox box, bool flag, std::int32_t stage) {
    view.SetText(box, flag ? FormatStage(stage) : std::string());
}

}  // namespace

void Calculate(TRenalAssessment& a, AssessmentView& view, char32_t separator) {
    // The unit's setting for this calculation, whatever the caller's thread had.
    [[maybe_unused]] const arith::FloatSettingScope floatSetting;
    a.FAge = 0;
    const ReadResult<std::int32_t> age = ReadInteger(TrimText(view.Text(EditBox::Edit_Age)));
    a.FFlAge = age.ok;
    a.FAge = age.value;
    ReadDecimalInto(view, EditBox::Edit_Height, separator, a.FHeight, a.FFlHeight);
    ReadDecimalInto(view, EditBox::Edit_Weight, separator, a.FWeight, a.FFlWeight);
    ReadDecimalInto(view, EditBox::Edit_Cr, separator, a.FCr, a.FFlCr);
    ReadDecimalInto(view, EditBox::Edit_CysC, separator, a.FCysC, a.FFlCysC);
    a.FSex = SexCodeFromListIndex(view.SexIndex());
    a.FFlSex = a.FSex != kSexCodeNotGiven;

    // A fault here leaves every result box as it was.
    Calc_BSA(a);
    Calc_eGFR1(a);
    Calc_eGFR2(a);
    Calc_eGFR3(a);
    Calc_eGFR4(a);

    ShowFixed(view, EditBox::Edit_eGFR1, a.FFleGFR1, a.FeGFR1, 1, separator);
    ShowStage(view, EditBox::Edit_Byouki1, a.FFlByouki1, a.FByouki1);

    // Both BSA boxes show the same value: one text serves the two.
    const std::string bsaText = a.FFlBSA ? FormatFixed(a.FBSA, 2, separator) : std::string();
    view.SetText(EditBox::Edit_BSA2, bsaText);
    ShowFixed(view, EditBox::Edit_eGFR2, a.FFleGFR2, a.FeGFR2, 1, separator);
    ShowFixed(view, EditBox::Edit_eGFRNet2, a.FFleGFRNet2, a.FeGFRNet2, 1, separator);
    ShowStage(view, EditBox::Edit_Byouki2, a.FFlByouki2, a.FByouki2);

    view.SetText(EditBox::Edit_BSA3, bsaText);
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
