inputs <- c("age", "sex", "height", "weight", "cr", "cysc", "uacr", "upcr")
added <- c("eGFR1", "Byouki1", "BSA", "eGFR2", "eGFRNet2", "Byouki2", "eGFR3", "eGFRNet3",
           "Byouki3", "eGFR4", "GCategory2", "GCategory3", "GCategory4", "eGFRNet4", "eGFR5",
           "eGFRNet5", "GCategory5", "ACategory", "CGA", "CGARisk", "Referral", "error", "warning")
results <- setdiff(added, c("error", "warning"))

read_texts <- function(path) {
    utils::read.csv(path, colClasses = "character", na.strings = character(), check.names = FALSE,
                    encoding = "UTF-8")
}

# tests/data/examples.csv: the inputs and the cells tovalix-batch gives for them.
examples <- read_texts(test_path("examples.csv"))
example_texts <- examples[inputs]
rownames(example_texts) <- examples$example
# The same inputs as R holds numbers: whole numbers as integers, the rest as doubles, NA where empty.
as_numbers <- function(texts) {
    numbers <- lapply(texts, function(x) { x[x == ""] <- NA; type.convert(x, as.is = TRUE) })
    numbers$sex <- texts$sex
    structure(numbers, row.names = .row_names_info(texts, 0L), class = "data.frame")
}
example_numbers <- as_numbers(example_texts)

test_that("the examples give the batch tool's cells, from texts and from numbers", {
    expect_type(example_numbers$age, "integer")
    expect_type(example_numbers$cr, "double")
    for (table in list(example_texts, example_numbers)) {
        result <- assess(table)
        expect_named(result, added)
        expect_identical(rownames(result), examples$example)
        expect_true(all(vapply(result, is.character, TRUE)))
        expect_identical(as.list(result[results]), as.list(examples[results]))
        expect_true(all(result$error == "" & result$warning == ""))
    }
})

test_that("texts = FALSE gives the stored numbers and ordered factors", {
    values <- assess(example_numbers, texts = FALSE)
    texts <- assess(example_numbers)
    expect_named(values, added)
    for (column in results) {
        x <- values[[column]]
        if (is.factor(x)) {
            expect_true(is.ordered(x))
            expect_identical(ifelse(is.na(x), "", as.character(x)), texts[[column]])
        } else {
            expect_type(x, "double")
            expect_identical(is.na(x), texts[[column]] == "")
            digits <- if (column == "BSA") 2 else 1
            shown <- as.numeric(texts[[column]][!is.na(x)])
            expect_lte(max(abs(x[!is.na(x)] - shown)), 0.5 * 10^-digits + 1e-9, label = column)
        }
    }
    expect_identical(levels(values$Byouki1), paste0(1:5, "\u671f"))
    expect_identical(levels(values$GCategory5), c("G1", "G2", "G3a", "G3b", "G4", "G5"))
    expect_identical(levels(values$ACategory), c("A1", "A2", "A3"))
    expect_length(levels(values$CGA), 8L * 18L)  # without a cause, then with each of seven
    expect_identical(levels(values$CGA)[1:2], c("G1A1", "G1A2"))
    expect_length(levels(values$Referral), 5L)  # the grid's four, then the course's prompt referral
    expect_length(levels(values$CGARisk), 4L)
    expect_true(values$Byouki2[2] > values$Byouki2[1])  # stage 3 after stage 2
    expect_type(values$error, "character")
})

test_that("tibbles, data.tables, lists, factors and the Japanese names are read alike", {
    expected <- assess(example_texts)
    rownames(expected) <- NULL
    japanese <- example_texts
    names(japanese) <- c("\u5e74\u9f62", "\u6027\u5225", "\u8eab\u9577", "\u4f53\u91cd",
                         "\u30af\u30ec\u30a2\u30c1\u30cb\u30f3", "Cys-C(mg/l)", "UACR", "upcr")
    variants <- list(
        factors = as.data.frame(lapply(example_texts, factor)),
        japanese = japanese,
        list = as.list(example_numbers),
        extra_columns = cbind(note = I(as.list(seq_len(nrow(example_texts)))), id = 1:4, example_texts)
    )
    if (requireNamespace("data.table", quietly = TRUE))
        variants$data.table <- data.table::as.data.table(example_numbers)
    if (requireNamespace("tibble", quietly = TRUE))
        variants$tibble <- tibble::as_tibble(example_numbers)
    for (name in names(variants)) {
        result <- assess(variants[[name]])
        rownames(result) <- NULL
        expect_identical(result, expected, label = name)
    }
    # Names and texts in the native encoding (not marked UTF-8) are read as the same texts.
    if (isTRUE(l10n_info()$`UTF-8`)) {
        native <- function(x) rawToChar(charToRaw(x))
        table <- data.frame(sex = native("\u7537"), height = 170, weight = 65, cr = 0.9, cysc = 0.8,
                            age = 60L)
        names(table)[6] <- native("\u5e74\u9f62")
        expect_identical(Encoding(names(table)[6]), "unknown")
        expect_identical(assess(table)$eGFR1, "80.2")
    }
    latin1 <- iconv("\u00e4", "UTF-8", "latin1")
    expect_identical(Encoding(latin1), "latin1")
    expect_match(assess(data.frame(sex = latin1, age = 60))$error, "\u00e4")
})

test_that("missing cells of every type are empty cells, and every sex spelling is read", {
    row <- list(age = 60L, height = 170, weight = 65, cr = 0.9, cysc = 0.8)
    given <- c("1", "2", "")
    spellings <- list(
        c("1", "m", "M", "male", "Male", "\u7537", "\u7537\u6027", " 1 ", "\uff2d"),
        c("2", "f", "F", "female", "FEMALE", "\u5973", "\u5973\u6027", "\uff46"),
        c("", "0", NA)
    )
    table <- data.frame(sex = unlist(spellings, use.names = FALSE), row)
    result <- assess(table)
    as_given <- assess(data.frame(sex = given, row))
    for (i in seq_along(spellings)) {
        rows <- result[table$sex %in% spellings[[i]], ]
        expected <- as_given[rep(i, length(spellings[[i]])), ]
        rownames(rows) <- rownames(expected) <- NULL
        expect_identical(rows, expected, label = paste0("sex \"", given[i], "\""))
    }
    expect_identical(as_given$eGFR1, c("80.2", "68.2", ""))
    expect_identical(assess(data.frame(sex = factor(c("M", NA)), row))$eGFR1, c("80.2", ""))
    expect_identical(assess(data.frame(sex = c(1L, 2L, NA, 0L), row))$eGFR1,
                     c("80.2", "68.2", "", ""))

    # An unreadable sex is the row's error, not the table's.
    bad <- assess(data.frame(sex = c("x", "1"), row))
    expect_match(bad$error[1], "x")
    expect_identical(bad$eGFR1, c("", "80.2"))

    # A missing input of any type is the same as an empty text, and the same as no column.
    empty <- assess(data.frame(sex = "1", age = "", height = "170", weight = "65", cr = "", cysc = ""))
    for (missing in list(NA, NA_integer_, NA_real_, NaN, NA_character_, factor(NA))) {
        table <- data.frame(sex = "1", age = missing, height = 170, weight = 65, cr = missing,
                            cysc = missing)
        expect_identical(assess(table), empty, label = class(missing)[1])
    }
    expect_identical(assess(data.frame(sex = "1", height = 170, weight = 65)), empty)

    # Logicals are their texts: TRUE is no number.
    logical <- assess(data.frame(sex = "1", age = TRUE, height = 170, weight = 65, cr = 0.9, cysc = 0.8))
    expect_identical(logical, assess(data.frame(sex = "1", age = "TRUE", height = 170, weight = 65,
                                                cr = 0.9, cysc = 0.8)))
    expect_identical(logical$eGFR1, "")
    expect_match(logical$warning, "TRUE")

    # No rows in, no rows out.
    expect_identical(dim(assess(example_texts[0, ])), c(0L, length(added)))
})

test_that("a number is the text a person would type for it, with either decimal separator", {
    numbers <- data.frame(age = 60, sex = "1", height = 170, weight = 65, cr = 0.9, cysc = 0.8)
    expect_identical(assess(numbers), assess(lapply(numbers, as.character)))
    comma <- assess(numbers, decimal_separator = ",")
    expect_identical(comma$eGFR1, "80,2")
    expect_identical(comma, assess(data.frame(age = "60", sex = "1", height = "170", weight = "65",
                                              cr = "0,9", cysc = "0,8"), decimal_separator = ","))
    # A compact sequence (ALTREP) is read as its numbers.
    expect_identical(assess(data.frame(numbers[-1], age = 60:61)),
                     assess(data.frame(numbers[-1], age = c("60", "61"))))
    # 0.1 + 0.2 is not 0.3, and reads as the text it is short for.
    sum <- assess(transform(numbers, cr = 0.1 + 0.2))
    expect_identical(sum, assess(transform(numbers, cr = "0.30000000000000004")))
})

test_that("R's long double sums are left as they were", {
    before <- sum(c(1, 2^-60, -1))
    assess(example_numbers, threads = 1)
    assess(example_numbers, threads = 3)
    expect_identical(sum(c(1, 2^-60, -1)), before)
    expect_identical(cumsum(c(1, 2^-60, -1))[3], before)
})

test_that("a table that cannot be read is an error", {
    expect_error(assess(data.frame(id = 1, note = "x")), "id")
    expect_error(assess(data.frame(age = 60, "\u5e74\u9f62" = 61, check.names = FALSE)),
                 "\u5e74\u9f62")
    expect_error(assess(data.frame(AGE = 60, "age (years)" = 61, check.names = FALSE)), "AGE")
    expect_error(assess(example_texts, decimal_separator = ";"), "decimal_separator")
    expect_error(assess(example_texts, decimal_separator = c(".", ",")), "decimal_separator")
    expect_error(assess(example_texts, texts = NA), "texts")
    expect_error(assess(example_texts, threads = -1), "threads")
    expect_error(assess(1:3), "data.frame")
    expect_error(assess(list(age = 1:3, sex = 1:2)), "length")
    listed <- data.frame(sex = 1:2)
    listed$age <- list(60, 70)
    expect_error(assess(listed), "age")
})

test_that("a generated table gives tovalix-batch's cells, cell for cell", {
    batch <- Sys.getenv("TOVALIX_BATCH")
    skip_if(batch == "" || !file.exists(batch), "TOVALIX_BATCH names no tovalix-batch")
    set.seed(20261215)
    rows <- 70000L  # more than one slice of the run (2^16 rows), whose rows' lines go on
    # A decimal text as short as it can be, so that the number it reads as writes back the same.
    decimal <- function(x, digits) {
        text <- sprintf("%.*f", digits, x)
        point <- grepl(".", text, fixed = TRUE)
        text[point] <- sub("\\.?0+$", "", text[point])
        text
    }
    blank <- function(x) { x[runif(length(x)) < 0.03] <- ""; x }
    age <- ifelse(runif(rows) < 0.02, sample(-100:300, rows, TRUE), sample(0:109, rows, TRUE))
    texts <- data.frame(
        age = blank(as.character(age)),
        sex = blank(sample(c("0", "1", "2", "m", "F", "\u7537\u6027", "\u5973", "x"), rows, TRUE)),
        height = blank(decimal(120 + runif(rows) * 90, 1)),
        weight = blank(decimal(20 + runif(rows) * 150, 1)),
        cr = blank(decimal(runif(rows) * ifelse(runif(rows) < 0.05, 1e-3, 12), sample(1:3, rows, TRUE))),
        cysc = blank(decimal(runif(rows) * 6, 2)),
        uacr = blank(decimal(runif(rows) * 600, sample(0:1, rows, TRUE))),
        upcr = blank(decimal(runif(rows) * 1.2, 2))
    )
    csv <- tempfile(fileext = ".csv")
    out <- tempfile(fileext = ".csv")
    on.exit(unlink(c(csv, out)))
    writeLines(enc2utf8(c(paste(names(texts), collapse = ","), do.call(paste, c(texts, sep = ",")))),
               csv, useBytes = TRUE)
    status <- system2(batch, c("--decimal-separator", ".", shQuote(csv)), stdout = out,
                      stderr = FALSE)
    expect_identical(status, 0L)
    expected <- read_texts(out)[added]

    expect_identical(assess(texts), expected)
    numbers <- as_numbers(texts)
    expect_type(numbers$age, "integer")
    expect_identical(assess(numbers, threads = 1), expected)
    expect_identical(assess(numbers, threads = 3), expected)
})
