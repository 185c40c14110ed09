#!/usr/bin/python3
"""The catalogue's equations worked out independently of the engine, at 50 significant digits.

Written from the published formulas (docs/equations.md, the papers), not from the C++. Reads the
lines tovalix_equations_driver prints ("clinical" mode): the inputs, then for each equation the
engine's outcome code, and checks every code:
    V:<text>   a value, or two joined by "/" (KFRE), as "%.1f" text
    A          outside the validated ages
    M:<input>  an input missing (age, sex, height, cr, cysc, urine, diabetes, hypertension)
    N          not applicable (KFRE at an eGFR of 60 or more)
    F:<kind>   an arithmetic fault
A value whose exact result lies within a few units in the last place of a double of a shown
rounding boundary (x.x5) is not compared, nor one whose eGFR lies that close to the KFRE's 60:
there the engine's 64-bit arithmetic decides, and either text is right.

Usage: equations_reference.py DRIVER_OUTPUT
"""
import decimal
import sys
from decimal import Decimal as D

decimal.getcontext().prec = 50
ONE = D(1)
NEAR = D("1e-13")  # relative distance counted as "at a boundary": ~500 ulps of a double


def exact(text):
    """The exact value of the double the text denotes (the driver prints 17 digits)."""
    return D(float(text))


def pw(x, y):
    return x ** y


def spline(ratio, below, above):
    return pw(ratio, below) if ratio < ONE else pw(ratio, above)


def ckdepi_cr(factor, alpha_f, alpha_m, above, age_base, female_factor, age, female, cr):
    kappa = D("0.7") if female else D("0.9")
    v = D(factor) * spline(cr / kappa, D(alpha_f if female else alpha_m), D(above))
    v *= D(age_base) ** age
    return v * D(female_factor) if female else v


def ckdepi2009(age, female, cr):
    return ckdepi_cr(141, "-0.329", "-0.411", "-1.209", "0.993", "1.018", age, female, cr)


def ckdepi2021(age, female, cr):
    return ckdepi_cr(142, "-0.241", "-0.302", "-1.200", "0.9938", "1.012", age, female, cr)


def mdrd175(age, female, cr):
    v = D(175) * pw(cr, D("-1.154")) * pw(D(age), D("-0.203"))
    return v * D("0.742") if female else v


def ekfc_shape(marker, q, age):
    v = D("107.3") * spline(marker / q, D("-0.322"), D("-1.132"))
    if age > 40:
        v *= D("0.990") ** (age - 40)
    return v


def ekfc(age, female, cr):
    if age > 25:
        q = D("0.70") if female else D("0.90")
    else:
        a = D(age)
        if female:
            lnq = D("3.080") + D("0.177") * a - D("0.223") * a.ln() - D("0.00596") * a * a + D("0.0000686") * a ** 3
        else:
            lnq = D("3.200") + D("0.259") * a - D("0.543") * a.ln() - D("0.00763") * a * a + D("0.0000790") * a ** 3
        q = lnq.exp() / D("88.4")
    return ekfc_shape(cr, q, age)


def ckdepi2012cys(age, female, cys):
    v = D(133) * spline(cys / D("0.8"), D("-0.499"), D("-1.328")) * D("0.996") ** age
    return v * D("0.932") if female else v


def ekfccys(age, cys):
    q = D("0.83") if age < 50 else D("0.83") + D("0.005") * (age - 50)
    return ekfc_shape(cys, q, age)


def crcys(factor, alpha_f, alpha_m, cr_above, cys_below, cys_above, age_base, female_factor, age, female, cr, cys):
    kappa = D("0.7") if female else D("0.9")
    v = D(factor) * spline(cr / kappa, D(alpha_f if female else alpha_m), D(cr_above))
    v *= spline(cys / D("0.8"), D(cys_below), D(cys_above))
    v *= D(age_base) ** age
    return v * D(female_factor) if female else v


def ckdepi2012crcys(age, female, cr, cys):
    return crcys(135, "-0.248", "-0.207", "-0.601", "-0.375", "-0.711", "0.995", "0.969", age, female, cr, cys)


def ckdepi2021crcys(age, female, cr, cys):
    return crcys(135, "-0.219", "-0.144", "-0.544", "-0.323", "-0.778", "0.9961", "0.963", age, female, cr, cys)


def jspn_cr(female, height, cr):
    h = height / 100
    if female:
        ref = D("-4.536") * h ** 5 + D("27.16") * h ** 4 - D("63.47") * h ** 3 + D("72.43") * h ** 2 - D("40.06") * h + D("8.778")
    else:
        ref = D("-1.259") * h ** 5 + D("7.815") * h ** 4 - D("18.57") * h ** 3 + D("21.39") * h ** 2 - D("11.71") * h + D("2.628")
    return D("110.2") * ref / cr + D("2.93")


def jspn_cys(cys):
    return D("104.1") / cys - D("7.80")


def schwartz(height, cr):
    return D("0.413") * height / cr


def ckid_k_cr(age, female):
    if female:
        return D("41.4") if age >= 18 else D("36.1") * (D("1.008") if age < 12 else D("1.023")) ** (age - 12)
    return D("50.8") if age >= 18 else D("39.0") * (D("1.008") if age < 12 else D("1.045")) ** (age - 12)


def ckid_k_cys(age, female):
    if female:
        return D("68.3") if age >= 18 else D("79.9") * (D("1.004") if age < 12 else D("0.974")) ** (age - 12)
    return D("77.1") if age >= 18 else D("87.2") * (D("1.011") if age < 15 else D("0.960")) ** (age - 15)


def ckid_cr(age, female, height, cr):
    return ckid_k_cr(age, female) * (height / 100) / cr


def ckid_cys(age, female, cys):
    return ckid_k_cys(age, female) / cys


def sumida_acr(pcr_g, female, diabetes, hypertension):
    pcr = pcr_g * 1000
    lnacr = (D("5.2659") + D("0.2934") * min(pcr / 50, ONE).ln()
             + D("1.5643") * max(min(pcr / 500, ONE), D("0.1")).ln()
             + D("1.1109") * max(pcr / 500, ONE).ln()
             - D("0.0773") * female + D("0.0797") * diabetes + D("0.1265") * hypertension)
    return lnacr.exp()


def kfre(age, male, egfr, acr, baseline):
    lp = (D("-0.2201") * (D(age) / 10 - D("7.036")) + D("0.2467") * (male - D("0.5642"))
          - D("0.5567") * (egfr / 5 - D("7.222")) + D("0.4510") * (acr.ln() - D("5.137")))
    return 100 * (1 - D(baseline) ** lp.exp())


# Name, validated ages, needed inputs (in the order they are reported missing), function.
EQUATIONS = [
    ("CKDEPI2009", 18, None, ["sex", "cr"], lambda p: [ckdepi2009(p.age, p.female, p.cr)]),
    ("CKDEPI2009JP", 18, None, ["sex", "cr"], lambda p: [ckdepi2009(p.age, p.female, p.cr) * D("0.813")]),
    ("CKDEPI2021", 18, None, ["sex", "cr"], lambda p: [ckdepi2021(p.age, p.female, p.cr)]),
    ("MDRD175", 18, None, ["sex", "cr"], lambda p: [mdrd175(p.age, p.female, p.cr)]),
    ("EKFC", 2, None, ["sex", "cr"], lambda p: [ekfc(p.age, p.female, p.cr)]),
    ("CKDEPI2012cys", 18, None, ["sex", "cysc"], lambda p: [ckdepi2012cys(p.age, p.female, p.cys)]),
    ("EKFCcys", 18, None, ["cysc"], lambda p: [ekfccys(p.age, p.cys)]),
    ("CKDEPI2012crcys", 18, None, ["sex", "cr", "cysc"], lambda p: [ckdepi2012crcys(p.age, p.female, p.cr, p.cys)]),
    ("CKDEPI2021crcys", 18, None, ["sex", "cr", "cysc"], lambda p: [ckdepi2021crcys(p.age, p.female, p.cr, p.cys)]),
    ("JSPNcr", 2, 18, ["sex", "height", "cr"], lambda p: [jspn_cr(p.female, p.height, p.cr)]),
    ("JSPNcys", 1, 18, ["cysc"], lambda p: [jspn_cys(p.cys)]),
    ("Schwartz", 1, 17, ["height", "cr"], lambda p: [schwartz(p.height, p.cr)]),
    ("CKiDcr", 1, 25, ["sex", "height", "cr"], lambda p: [ckid_cr(p.age, p.female, p.height, p.cr)]),
    ("CKiDcys", 1, 25, ["sex", "cysc"], lambda p: [ckid_cys(p.age, p.female, p.cys)]),
    ("CKiDcrcys", 1, 25, ["sex", "height", "cr", "cysc"],
     lambda p: [(ckid_cr(p.age, p.female, p.height, p.cr) + ckid_cys(p.age, p.female, p.cys)) / 2]),
]


class Person:
    def __init__(self, fields):
        age, sex, height, cr, cys, uacr, upcr, dm, htn = fields
        self.age = None if age == "-" else int(age)
        self.sex = int(sex)
        self.female = 1 if self.sex == 2 else 0
        self.given = {"sex": self.sex in (1, 2)}
        for name, text in (("height", height), ("cr", cr), ("cysc", cys), ("uacr", uacr), ("upcr", upcr)):
            self.given[name] = text != "-"
            setattr(self, name if name != "cysc" else "cys", None if text == "-" else exact(text))
        self.diabetes, self.hypertension = int(dm), int(htn)


def fixed1(v):
    """The "%.1f" text of v, ties away from zero (as the engine shows the stored double)."""
    q = v.quantize(D("0.1"), rounding=decimal.ROUND_HALF_UP)
    return "0.0" if q == 0 else f"{q:.1f}"


def near_boundary(v):
    """Whether v lies within NEAR (relative) of a shown rounding boundary x.x5."""
    scaled = v * 10
    frac = scaled - scaled.to_integral_value(rounding=decimal.ROUND_FLOOR)
    return abs(frac - D("0.5")) / 10 <= NEAR * max(abs(v), ONE)


def expected(name, lo, hi, needs, fn, p):
    """(code, comparable): the code the engine must print, or None where a boundary decides."""
    if p.age is None:
        return "M:age", True
    if p.age < lo or (hi is not None and p.age > hi):
        return "A", True
    for need in needs:
        if not p.given[need]:
            return "M:" + need, True
    values = fn(p)
    if any(near_boundary(v) for v in values):
        return None, False
    return "V:" + "/".join(fixed1(v) for v in values), True


def expected_kfre(p):
    if p.age is None:
        return "M:age", True
    if p.age < 18:
        return "A", True
    for need in ("sex", "cr"):
        if not p.given[need]:
            return "M:" + need, True
    egfr = ckdepi2021(p.age, p.female, p.cr)
    if abs(egfr - 60) <= NEAR * 60:
        return None, False
    if egfr >= 60:
        return "N", True
    # The engine feeds the stored (double) eGFR on: the same value to 1e-16.
    egfr = D(float(egfr))
    if p.given["uacr"]:
        acr = p.uacr
    elif p.given["upcr"]:
        if p.diabetes not in (0, 1):
            return "M:diabetes", True
        if p.hypertension not in (0, 1):
            return "M:hypertension", True
        acr = sumida_acr(p.upcr, p.female, p.diabetes, p.hypertension)
    else:
        return "M:urine", True
    male = 1 if p.sex == 1 else 0
    values = [kfre(p.age, male, egfr, acr, "0.9832"), kfre(p.age, male, egfr, acr, "0.9365")]
    if any(near_boundary(v) for v in values):
        return None, False
    return "V:" + "/".join(fixed1(v) for v in values), True


def main(path):
    names = [e[0] for e in EQUATIONS] + ["KFRE"]
    cases = compared = boundary = 0
    failures = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            fields = line.rstrip("\n").split("\t")
            inputs, codes = fields[:9], fields[9:9 + len(names)]
            if len(codes) != len(names):
                failures.append(f"malformed line: {line!r}")
                continue
            p = Person(inputs)
            cases += 1
            for i, name in enumerate(names):
                if name == "KFRE":
                    want, comparable = expected_kfre(p)
                else:
                    want, comparable = expected(*EQUATIONS[i][:4], EQUATIONS[i][4], p)
                if not comparable:
                    boundary += 1
                    continue
                compared += 1
                if codes[i] != want:
                    failures.append(f"{name} for {inputs}: engine {codes[i]}, reference {want}")
    print(f"{cases} cases, {compared} results compared, {boundary} at a rounding boundary not compared")
    for failure in failures[:20]:
        print("FAIL:", failure)
    if cases == 0:
        print("FAIL: no cases read")
        return 1
    print(f"{compared - len(failures)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
