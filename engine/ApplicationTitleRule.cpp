// The application title rule.
#include "ApplicationTitleRule.h"

namespace tovalix {

// Both parts are views into executablePath, whose characters must outlive them.
ApplicationTitleParts SplitApplicationTitle(std::u16string_view executablePath,
                                            std::u16string_view separators) {
    std::u16string_view name = executablePath;
    if (const auto slash = name.find_last_of(separators); slash != std::u16string_view::npos)
        name.remove_prefix(slash + 1);
    // Without a dot, find gives npos and the whole name stays; ".profile" becomes empty.
    name = name.substr(0, name.find(u'.'));
    // The size test keeps name[0] from being read when empty.
    const bool pair = name.size() >= 2 && name[0] >= 0xD800 && name[0] <= 0xDBFF;
    const std::size_t first = name.empty() ? 0 : pair ? 2 : 1;
    return {name.substr(0, first), name.substr(first)};
}

}  // namespace tovalix
