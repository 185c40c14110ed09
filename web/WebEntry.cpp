// The page's way into the engine: the five typed texts, the sex index and the decimal separator
// setting in, the eleven result texts or the fault's message out.
#include "Actions.h"
#include "FloatFault.h"
#include "NumberText.h"
#include "RenalAssessment.h"

#include <emscripten/emscripten.h>

#include <string>

namespace {

using tovalix::EditBox;

// One reply, kept until the next call: "R" and the eleven texts, or "F" and the fault's text,
// fields separated by U+001F, which no result text contains.
std::string reply;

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
                                                   const char* separatorSetting) {
    tovalix::PlainView view;
    view.SetText(EditBox::Edit_Age, age);
    view.SetText(EditBox::Edit_Height, height);
    view.SetText(EditBox::Edit_Weight, weight);
    view.SetText(EditBox::Edit_Cr, cr);
    view.SetText(EditBox::Edit_CysC, cysc);
    view.SetSexIndex(sexIndex);
    // The window owns one assessment for its lifetime, but Calculate overwrites every field it
    // reads, so a fresh one per press gives the same texts.
    tovalix::TRenalAssessment assessment;
    try {
        tovalix::Calculate(assessment, view,
                           tovalix::DecimalSeparatorFromSetting(separatorSetting));
    } catch (const tovalix::EFloatFault& fault) {
        reply = "F";
        reply += tovalix::WithFinalPeriod(tovalix::FloatFaultMessage(fault.Kind()));
        return reply.c_str();
    }
    reply = "R";
    for (EditBox box : tovalix::kResultBoxes) {
        reply += '\x1f';
        reply += view.TextRef(box);
    }
    return reply.c_str();
}

}  // extern "C"
