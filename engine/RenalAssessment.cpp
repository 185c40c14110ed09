// Field-by-field comparison of two assessments.
#include "RenalAssessment.h"

#include <cstdint>
#include <cstring>

namespace tovalix {

namespace {
// Two NaNs with the same bits count as equal here, which == on doubles would deny.
bool SameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}
}  // namespace

// A value counts even when its flag is false, so a leftover number behind a false flag makes two
// records unequal. A field added to the struct needs its own term here.
bool operator==(const TRenalAssessment& a, const TRenalAssessment& b) {
    // Comparing the whole record with memcmp would also read the padding after the bools, whose
    // bytes are unspecified and may differ between equal records.
    return a.FFlAge == b.FFlAge && a.FFlSex == b.FFlSex && a.FFlHeight == b.FFlHeight &&
           a.FFlWeight == b.FFlWeight && a.FFlCr == b.FFlCr && a.FFlCysC == b.FFlCysC &&
           a.FAge == b.FAge && a.FSex == b.FSex && SameBits(a.FHeight, b.FHeight) &&
           SameBits(a.FWeight, b.FWeight) && SameBits(a.FCr, b.FCr) &&
           SameBits(a.FCysC, b.FCysC) && a.FFleGFR1 == b.FFleGFR1 &&
           a.FFlByouki1 == b.FFlByouki1 && a.FFleGFR2 == b.FFleGFR2 &&
           a.FFleGFRNet2 == b.FFleGFRNet2 && a.FFlByouki2 == b.FFlByouki2 &&
           a.FFleGFR3 == b.FFleGFR3 && a.FFleGFRNet3 == b.FFleGFRNet3 &&
           a.FFlByouki3 == b.FFlByouki3 && a.FFleGFR4 == b.FFleGFR4 && a.FFlBSA == b.FFlBSA &&
           SameBits(a.FeGFR1, b.FeGFR1) && a.FByouki1 == b.FByouki1 &&
           SameBits(a.FeGFR2, b.FeGFR2) && SameBits(a.FeGFRNet2, b.FeGFRNet2) &&
           a.FByouki2 == b.FByouki2 && SameBits(a.FeGFR3, b.FeGFR3) &&
           SameBits(a.FeGFRNet3, b.FeGFRNet3) && a.FByouki3 == b.FByouki3 &&
           SameBits(a.FeGFR4, b.FeGFR4) && SameBits(a.FBSA, b.FBSA);
}

}  // namespace tovalix
