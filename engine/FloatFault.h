// The three arithmetic faults of a calculation, and the floating-point setting they are detected under.
#pragma once

#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tovalix {

// All intermediate arithmetic is x87-style extended precision; without it results would differ.
static_assert(std::numeric_limits<long double>::digits == 64,
              "Tovalix needs long double with a 64-bit significand (x87 extended precision); "
              "this compiler or target does not provide it.");

enum class FloatFaultKind { InvalidOperation, DivisionByZero, Overflow };

// Raised by a calculation when an operation faults; ends the Calculate action.
class EFloatFault : public std::runtime_error {
public:
    explicit EFloatFault(FloatFaultKind kind);
    FloatFaultKind Kind() const noexcept { return kind_; }

private:
    FloatFaultKind kind_;
};

// The fault's message text (UTF-8), as the user reads it.
std::string_view FloatFaultMessage(FloatFaultKind kind);

// The text an error box shows for a message: "." appended when the last character sorts after ".".
std::string WithFinalPeriod(std::string_view message);

// Puts the floating-point unit into the setting every calculation relies on: 64-bit significand,
// round to nearest, status flags cleared. Faults are detected by checking the status flags after
// each operation, so no exception is unmasked and no signal is ever raised.
void ApplyFloatSetting();

}  // namespace tovalix
