// The `equations` argument of the SQL functions: which equations of the catalogue a call wants.
//
// This is the one place the argument is read. The engine has no selection of equations yet: every
// call gets the columns of kAddedColumns, and a selection other than "none given" is refused.
// When the catalogue lands, EquationSelection becomes what TableSettings and RowAssessor take,
// ResolveEquations reads the argument with the catalogue's resolver, and SqlAssessor
// (SqlAssessor.cpp, "the selection reaches the row function here") hands it on.
#pragma once

#include <string>
#include <string_view>
#include <variant>

namespace tovalix::sql {

// The equations a call asked for. Today only the default set, which every call gets.
struct EquationSelection {
    friend bool operator==(const EquationSelection&, const EquationSelection&) = default;
};

// The selection an `equations` argument names, or the message of an SQL error (the argument is
// unknown). An empty text is the default set, as NULL is.
std::variant<EquationSelection, std::string> ResolveEquations(std::string_view argument);

}  // namespace tovalix::sql
