// The page's way into the engine: the five typed texts, the sex index, the two urine ratios and
// the decimal separator setting in; the eleven result texts, the seven guideline texts and the
// risk grade's key, or the fault's message, out.
#include "Actions.h"
#include "FloatFault.h"
#include "Guideline.h"
#include "NumberText.h"
#include "RenalAssessment.h"

#include <emscripten/emscripten.h>

#include <string>
#include <string_view>

namespace {

using tovalix::EditBox;

// One reply, kept until the next call, fields separated by U+001F, which no result text
// contains: "F" and the fault's text when Calculate faults (no result changes); otherwise "R",
// a fault text (empty unless the guideline indicators faulted, which leaves their seven texts
// empty), the eleven texts, the seven guideline texts and the risk grade's key.
std::string reply;

void AddField(std::string_view text) {
    reply += '\x1f';
    reply += text;
}

}  // namespace

extern "C" {

// The separator the engine derives from a locale's decimal-separator text, as UTF-8.
EMSCRIPTEN_KEEPALIVE const char* tovalix_separator(const char* setting) {
    reply = tovalix::Utf8(tovalix::DecimalSeparatorFromSetting(setting));
    return reply.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* tovalix_calculate(const char* age, const char* height,
                                                   const char* weight, const char* cr,
                                                   const char* cysc, int sexIndex,
                                                   const char* uacr, const char* upcr,
                                                   const char* separatorSetting) {
    tovalix::PlainView view;
    view.SetText(EditBox::Edit_Age, age);
    view.SetText(EditBox::Edit_Height, height);
    view.SetText(EditBox::Edit_Weight, weight);
    view.SetText(EditBox::Edit_Cr, cr);
    view.SetText(EditBox::Edit_CysC, cysc);
    view.SetSexIndex(sexIndex);
    const char32_t separator = tovalix::DecimalSeparatorFromSetting(separatorSetting);
    // The window owns one assessment for its lifetime, but Calculate overwrites every field it
    // reads, so a fresh one per press gives the same texts.
    tovalix::TRenalAssessment assessment;
    try {
        tovalix::Calculate(assessment, view, separator);
    } catch (const tovalix::EFloatFault& fault) {
        reply = "F";
        reply += tovalix::WithFinalPeriod(tovalix::FloatFaultMessage(fault.Kind()));
        return reply.c_str();
    }
    tovalix::GuidelineTexts guideline;
    std::string fault;
    try {
        tovalix::TGuidelineAssessment g;
        guideline = tovalix::CalculateGuideline(assessment, g, uacr, upcr, separator);
    } catch (const tovalix::EFloatFault& e) {
        // The window's eleven results stand; the seven stay empty.
        fault = tovalix::WithFinalPeriod(tovalix::FloatFaultMessage(e.Kind()));
    }
    reply = "R";
    AddField(fault);
    for (EditBox box : tovalix::kResultBoxes) AddField(view.TextRef(box));
    for (const std::string& text : guideline.texts) AddField(text);
    AddField(guideline.riskKey);
    return reply.c_str();
}

}  // extern "C"
