# The batch job of tovalix-batch written as a vectorised R data.table program: the yardstick of
# bench/batch_vs_r.sh (through bench/r_datatable.R, on files) and of bench/r_assess_bench.R (in
# memory). datatable_job(dt) reads the input cells as numbers, reads the sex spellings, and gives
# the four equations, the BSA, the uncorrected values, the stages, the guideline average, its G
# category and (when uacr/upcr columns are there) the A category, CGA, its risk and the referral criteria; the texts with
# one decimal (the BSA two), NA where an input is missing: a list of the added columns, named and
# ordered as tovalix-batch adds them.
#
# The input columns are age, sex, height, weight, cr, cysc (and optionally uacr, upcr) under those
# names, as texts or as numbers. What it leaves out: the per-cell warnings (the warning column
# stays empty), other spellings of the column names, and the engine's extended precision
# (doubles here, so a result lying on a boundary may differ: in its last digit, or in its stage
# when it is exactly a threshold).
suppressPackageStartupMessages(library(data.table))

datatable_job <- function(dt) {
    inputs <- names(dt)
    rows <- nrow(dt)
    number <- function(column) {
        if (!column %in% inputs) return(rep(NA_real_, rows))
        suppressWarnings(as.numeric(dt[[column]]))
    }
    age <- number("age")
    age[!is.na(age) & age != trunc(age)] <- NA  # the age is a whole number
    height <- number("height")
    weight <- number("weight")
    cr <- number("cr")
    cysc <- number("cysc")
    uacr <- number("uacr")
    upcr <- number("upcr")

    # Sex: empty or 0 none, 1/男性/男/m/male, 2/女性/女/f/female (any case); anything else an error.
    sexText <- if ("sex" %in% inputs) tolower(trimws(as.character(dt[["sex"]]))) else rep(NA_character_, rows)
    sexText[is.na(sexText)] <- ""
    male <- sexText %chin% c("1", "男性", "男", "m", "male")
    female <- sexText %chin% c("2", "女性", "女", "f", "female")
    noSex <- sexText %chin% c("", "0")
    badSex <- !(male | female | noSex)
    hasSex <- male | female

    fixed <- function(x, digits) {
        out <- formatC(x, format = "f", digits = digits)
        out[is.na(x)] <- NA_character_
        out
    }
    stage <- function(x) {
        out <- paste0(fcase(x >= 90, "1", x >= 60, "2", x >= 30, "3", x >= 15, "4", default = "5"), "期")
        out[is.na(x)] <- NA_character_
        out
    }
    gCategory <- function(x) fcase(x >= 90, "G1", x >= 60, "G2", x >= 45, "G3a", x >= 30, "G3b",
                                   x >= 15, "G4", !is.na(x), "G5", default = NA_character_)

    ok <- hasSex & !badSex
    femaleFactor <- function(f) fifelse(female, f, 1)
    bsa <- weight^0.425 * height^0.725 * 0.007184
    egfr1 <- fifelse(ok, (140 - age) * weight / (72 * cr) * femaleFactor(0.85), NA_real_)
    egfr2 <- fifelse(ok, 0.741 * 175 * cr^-1.154 * age^-0.203 * femaleFactor(0.742), NA_real_)
    egfr3 <- fifelse(ok, 194 * cr^-1.094 * age^-0.287 * femaleFactor(0.739), NA_real_)
    egfr4 <- fifelse(ok, 104 * cysc^-1.019 * 0.996^age * femaleFactor(0.929) - 8, NA_real_)
    net2 <- bsa / 1.73 * egfr2
    net3 <- bsa / 1.73 * egfr3
    net4 <- bsa / 1.73 * egfr4
    egfr5 <- (egfr3 + egfr4) / 2
    net5 <- bsa / 1.73 * egfr5

    aCategory <- fcase(!is.na(uacr) & uacr >= 300, "A3", !is.na(uacr) & uacr >= 30, "A2",
                       !is.na(uacr), "A1", upcr >= 0.50, "A3", upcr >= 0.15, "A2", !is.na(upcr), "A1",
                       default = NA_character_)
    cgaG <- fcoalesce(gCategory(egfr5), gCategory(egfr3), gCategory(egfr4))
    hasCga <- !is.na(cgaG) & !is.na(aCategory)
    cga <- fifelse(hasCga, paste0(cgaG, aCategory), NA_character_)
    riskOf <- c(L = "低リスク（緑）（他に腎障害の所見がなければCKDではない）", M = "中等度リスク（黄）", H = "高リスク（オレンジ）", V = "超高リスク（赤）")
    heatMap <- c(G1A1 = "L", G1A2 = "M", G1A3 = "H", G2A1 = "L", G2A2 = "M", G2A3 = "H",
                 G3aA1 = "M", G3aA2 = "H", G3aA3 = "V", G3bA1 = "H", G3bA2 = "V", G3bA3 = "V",
                 G4A1 = "V", G4A2 = "V", G4A3 = "V", G5A1 = "V", G5A2 = "V", G5A3 = "V")
    cgaRisk <- unname(riskOf[heatMap[cga]])
    # The referral criteria; no haematuria column, so an A2 in G1-G2 says "if haematuria".
    referral <- fcase(!hasCga, NA_character_,
                      cgaG %chin% c("G3b", "G4", "G5") | aCategory == "A3", "紹介",
                      cgaG == "G3a" & aCategory == "A1" & age >= 40, "生活指導・診療継続",
                      cgaG == "G3a", "紹介",
                      aCategory == "A2", "血尿があれば紹介",
                      default = "紹介基準に該当しない")

    error <- fifelse(badSex, paste0("性別「", sexText, "」を読めません"), NA_character_)

    list(eGFR1 = fixed(egfr1, 1), Byouki1 = stage(egfr1), BSA = fixed(bsa, 2),
         eGFR2 = fixed(egfr2, 1), eGFRNet2 = fixed(net2, 1), Byouki2 = stage(egfr2),
         eGFR3 = fixed(egfr3, 1), eGFRNet3 = fixed(net3, 1), Byouki3 = stage(egfr3),
         eGFR4 = fixed(egfr4, 1),
         GCategory2 = gCategory(egfr2), GCategory3 = gCategory(egfr3), GCategory4 = gCategory(egfr4),
         eGFRNet4 = fixed(net4, 1), eGFR5 = fixed(egfr5, 1), eGFRNet5 = fixed(net5, 1),
         GCategory5 = gCategory(egfr5), ACategory = aCategory, CGA = cga, CGARisk = cgaRisk,
         Referral = referral, error = error, warning = rep(NA_character_, rows))
}
