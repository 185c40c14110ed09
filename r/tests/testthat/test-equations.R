# The catalogue's equations through assess(): the generated table of children and adults cell for
# cell as tovalix-batch --equations all writes it (the table the Python package's tests read too),
# the numbers behind the cells, the names and groups chosen, the creatinine unit, the arguments
# refused.
window <- c("eGFR1", "Byouki1", "BSA", "eGFR2", "eGFRNet2", "Byouki2", "eGFR3", "eGFRNet3",
            "Byouki3", "eGFR4", "GCategory2", "GCategory3", "GCategory4", "eGFRNet4", "eGFR5",
            "eGFRNet5", "GCategory5", "ACategory", "CGA", "CGARisk", "Referral")
adult <- paste0("eGFR_", c("CKDEPI2009", "CKDEPI2009JP", "CKDEPI2021", "MDRD175", "EKFC",
                           "CKDEPI2012cys", "EKFCcys", "CKDEPI2012crcys", "CKDEPI2021crcys"))
child <- paste0("eGFR_", c("JSPNcr", "JSPNcys", "Schwartz", "CKiDcr", "CKiDcys", "CKiDcrcys"))
kfre <- c("KFRE2y", "KFRE5y")
with_equations <- function(columns) c(window, columns, "error", "warning")

read_cells <- function(path) {
    utils::read.csv(path, colClasses = "character", na.strings = character(), check.names = FALSE,
                    encoding = "UTF-8")
}
# tovalix-batch's cells for a CSV file.
batch_cells <- function(csv, ...) {
    batch <- Sys.getenv("TOVALIX_BATCH")
    skip_if(batch == "" || !file.exists(batch), "TOVALIX_BATCH names no tovalix-batch")
    out <- tempfile(fileext = ".csv")
    on.exit(unlink(out))
    status <- system2(batch, c("--decimal-separator", ".", ..., shQuote(csv)), stdout = out,
                      stderr = FALSE)
    expect_identical(status, 0L)
    read_cells(out)
}

examples <- read_cells(test_path("examples.csv"))[c("age", "sex", "height", "weight", "cr", "cysc",
                                                    "uacr", "upcr")]

test_that("the generated table gives tovalix-batch --equations all's cells, and their numbers", {
    path <- Sys.getenv("TOVALIX_EQUATIONS_TABLE")
    skip_if(path == "" || !file.exists(path),
            "TOVALIX_EQUATIONS_TABLE names no scripts/generated-table.sh --equations table")
    table <- read_cells(path)
    all <- with_equations(c(adult, child, kfre))
    expected <- batch_cells(path, "--equations", "all")
    expect_identical(names(expected), c(names(table), all))
    expected <- expected[all]
    for (column in c(adult, child, kfre))
        expect_true(sum(expected[[column]] != "") > 100 && sum(expected[[column]] == "") > 100,
                    label = column)

    expect_identical(assess(table, equations = "all"), expected)
    expect_identical(assess(table, equations = "ALL", threads = 1), expected)

    values <- assess(table, equations = "all", texts = FALSE)
    expect_named(values, all)
    for (column in c(adult, child, kfre)) {
        x <- values[[column]]
        expect_type(x, "double")
        expect_identical(is.na(x), expected[[column]] == "")
        shown <- as.numeric(expected[[column]][!is.na(x)])
        expect_lte(max(abs(x[!is.na(x)] - shown)), 0.05 + 1e-9, label = column)
    }
})

test_that("names and groups choose the columns, in the catalogue's order, each once", {
    plain <- assess(examples)
    cases <- list(
        list(NULL, character()),
        list(character(), character()),
        list("CKDEPI2021", "eGFR_CKDEPI2021"),
        list(" jspncr , adult,CKDEPI2009", c(adult, "eGFR_JSPNcr")),
        list(c("KFRE", "child"), c(child, kfre)),
        list("kfre", kfre)
    )
    for (case in cases) {
        result <- assess(examples, equations = case[[1]])
        expect_named(result, with_equations(case[[2]]))
        expect_identical(result[window], plain[window])
    }
})

test_that("the creatinine unit is tovalix-batch's --cr-unit", {
    csv <- tempfile(fileext = ".csv")
    on.exit(unlink(csv))
    utils::write.csv(examples, csv, row.names = FALSE, quote = FALSE, fileEncoding = "UTF-8")
    expected <- batch_cells(csv, "--equations", "all", "--cr-unit", "umol/l")[
        with_equations(c(adult, child, kfre))]
    rownames(expected) <- NULL
    for (unit in c("umol/l", "\u00b5mol/L", "UMOL/L"))
        expect_identical(assess(examples, equations = "all", cr_unit = unit), expected, label = unit)
})

test_that("arguments that are refused", {
    expect_error(assess(examples, equations = "adult,EGFR"),
                 "\u300cEGFR\u300d\u306f\u63a8\u7b97\u5f0f\u306e\u540d\u524d\u3067\u306f\u3042\u308a\u307e\u305b\u3093\u3002\u4f7f\u3048\u308b\u540d\u524d: adult, child, kfre, all, CKDEPI2009")
    expect_error(assess(examples, equations = c("adult", "")), "\u63a8\u7b97\u5f0f\u306e\u540d\u524d\u304c\u7a7a\u3067\u3059")
    expect_error(assess(examples, equations = NA_character_), "equations")
    expect_error(assess(examples, equations = 1), "equations")
    expect_error(assess(examples, cr_unit = "mmol/l"), "cr_unit must be \"mg/dl\" or \"umol/l\", not \"mmol/l\"",
                 fixed = TRUE)
    expect_error(assess(examples, cr_unit = c("mg/dl", "umol/l")), "cr_unit")
})
