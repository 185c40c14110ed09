// The batch run on a system whose converter has no code page 932 (Cp932Missing.cpp): asked to
// read or write it, the run stops with exit 1 before writing anything; UTF-8 is unaffected.
#include "BatchRunner.h"
#include "CliMessages.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace tovalix::batch {
namespace {

constexpr std::string_view kTable = "年齢,性別,Cr\n60,男,0.9\n";

struct Case {
    const char* what;
    bool writeTemplate;
    InputEncodingChoice input;
    OutputEncodingChoice output;
    bool writing;  // the message is about writing (else reading)
};

TEST(NoCp932, RefusedBeforeAnythingIsWritten) {
    const Case cases[] = {
        {"run writing cp932", false, InputEncodingChoice::Detect, OutputEncodingChoice::Cp932, true},
        {"template in cp932", true, InputEncodingChoice::Detect, OutputEncodingChoice::Cp932, true},
        {"run reading cp932", false, InputEncodingChoice::Cp932, OutputEncodingChoice::Utf8, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BatchSettings settings;
        settings.inputName = "patients.csv";
        settings.inputEncoding = c.input;
        settings.outputEncoding = c.output;
        std::istringstream in{std::string(kTable)};
        std::ostringstream out, err;
        const int exitCode = c.writeTemplate ? WriteTemplate(out, err, settings) : RunBatch(in, out, err, settings);
        EXPECT_EQ(exitCode, 1);
        EXPECT_EQ(out.str(), "");
        const std::string message = NoCp932Message(c.writing);
        EXPECT_NE(message.find("(missing)"), std::string::npos) << message;
        EXPECT_TRUE(err.str().ends_with(message + "\n")) << err.str();
    }
}

TEST(NoCp932, Utf8NeedsNoConverter) {
    std::istringstream in{std::string(kTable)};
    std::ostringstream out, err;
    EXPECT_EQ(RunBatch(in, out, err, BatchSettings{}), 0) << err.str();
    EXPECT_TRUE(out.str().starts_with("年齢,性別,Cr,eGFR1,")) << out.str();
    std::ostringstream templ;
    EXPECT_EQ(WriteTemplate(templ, err, BatchSettings{}), 0);
    EXPECT_TRUE(templ.str().starts_with("\xEF\xBB\xBF年齢,")) << templ.str();
}

}  // namespace
}  // namespace tovalix::batch
