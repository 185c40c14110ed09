assess <- function(df, texts = TRUE, decimal_separator = ".", threads = 0, equations = NULL,
                   cr_unit = "mg/dl") {
    if (!is.list(df) || is.null(names(df)))
        stop("df must be a data.frame, a tibble, a data.table or a named list of columns",
             call. = FALSE)
    if (!is.logical(texts) || length(texts) != 1L || is.na(texts))
        stop("texts must be TRUE or FALSE", call. = FALSE)
    if (!is.character(decimal_separator) || length(decimal_separator) != 1L ||
        is.na(decimal_separator) || !decimal_separator %in% c(".", ","))
        stop(sprintf("decimal_separator must be \".\" or \",\", not %s",
                     paste(deparse(decimal_separator), collapse = " ")), call. = FALSE)
    if (!is.numeric(threads) || length(threads) != 1L || is.na(threads) || threads < 0 ||
        threads != trunc(threads) || threads > .Machine$integer.max)
        stop("threads must be 0 (as many as the machine has) or a number of threads", call. = FALSE)
    if (!is.null(equations) && (!is.character(equations) || anyNA(equations)))
        stop("equations must be NULL or names of equations and groups (character)", call. = FALSE)
    # The names as tovalix-batch's --equations takes them: one text, commas between.
    equations <- if (length(equations) == 0L) character() else paste(equations, collapse = ",")
    if (!is.character(cr_unit) || length(cr_unit) != 1L || is.na(cr_unit))
        stop("cr_unit must be \"mg/dl\" or \"umol/l\"", call. = FALSE)

    if (is.data.frame(df)) {
        rows <- .row_names_info(df, 2L)
        row_names <- .row_names_info(df, 0L)
    } else {
        lengths <- unique(lengths(df))
        if (length(lengths) > 1L)
            stop("the columns of df must all have the same length", call. = FALSE)
        rows <- if (length(lengths) == 0L) 0L else lengths
        row_names <- .set_row_names(rows)
    }

    result <- assess_columns(df, as.double(rows), texts, decimal_separator, as.integer(threads),
                             equations, enc2utf8(cr_unit))
    if (is.null(result)) {
        # The user interrupted the run: end as an interrupt does.
        signalCondition(structure(class = c("interrupt", "condition"),
                                  list(message = "", call = NULL)))
        invokeRestart("abort")
    }
    if (is.character(result))
        stop(result, call. = FALSE)
    attr(result, "row.names") <- row_names
    class(result) <- "data.frame"
    result
}
