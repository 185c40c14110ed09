// The title rule's split of an executable path; each front end lower-cases the rest itself.
#include "ApplicationTitleRule.h"

#include <gtest/gtest.h>

#include <string>

namespace tovalix {
namespace {

TEST(ApplicationTitleRuleTest, SplitsTheFileNameBeforeItsFirstDot) {
    struct Case {
        std::u16string_view path, separators, first, rest;
    };
    const Case cases[] = {
        {u"Tovalix", u"/", u"T", u"ovalix"},
        {u"/opt/TOVALIX.EXE", u"/", u"T", u"OVALIX"},
        {u"/a.b/c.d/ToVaLiX", u"/", u"T", u"oVaLiX"},
        {u"/x/Tovalix.v1.2", u"/", u"T", u"ovalix"},
        {u"/x/.Tovalix", u"/", u"", u""},
        {u"", u"/", u"", u""},
        {u"/x/𝐀BC", u"/", u"𝐀", u"BC"},
        // Windows paths end directories with either slash; a backslash is a name on Linux.
        {u"C:\\Program Files\\Tovalix\\TOVALIX.EXE", u"\\/", u"T", u"OVALIX"},
        {u"C:/tools.d/Tovalix.exe", u"\\/", u"T", u"ovalix"},
        {u"C:\\x.y\\Tovalix.exe", u"/", u"C", u":\\x"},
    };
    for (const Case& c : cases) {
        const ApplicationTitleParts parts = SplitApplicationTitle(c.path, c.separators);
        EXPECT_EQ(parts.first, c.first) << std::string(c.path.begin(), c.path.end());
        EXPECT_EQ(parts.rest, c.rest) << std::string(c.path.begin(), c.path.end());
    }
}

}  // namespace
}  // namespace tovalix
