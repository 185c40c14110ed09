// The three arithmetic faults of a calculation, and the floating-point setting they are detected under.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace tovalix {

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
// each operation, so no exception is unmasked and no signal is ever raised. Reading a number and
// Calculate set this themselves for their own duration (and restore the caller's), and a fault
// clears the flags it raised before it leaves, so front ends never call it, not even after a
// fault; it stays for code that calls the formulas directly (their tests). Does nothing on the
// software backend.
void ApplyFloatSetting();

// "x87" or "software": the backend this engine library was compiled with, for builds that link
// one on purpose (the fuzz targets) to check that they got it.
std::string_view ArithmeticBackend();

}  // namespace tovalix
