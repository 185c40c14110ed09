// The `equations` argument read (Equations.h): the place to wire the catalogue's resolver.
#include "Equations.h"

#include "RowNotes.h"

namespace tovalix::sql {

std::variant<EquationSelection, std::string> ResolveEquations(std::string_view argument) {
    if (argument.empty())
        return EquationSelection{};
    // >>> The catalogue's resolver goes here: turn `argument` ("all", a list of names) into the
    // engine's selection, and return its message for a name it does not know. <<<
    return "unknown equation \"" + table::QuotedForMessage(argument) +
           "\": this version computes the fixed set of columns and takes no selection (give NULL)";
}

}  // namespace tovalix::sql
