# tovalix::assess against the same job in R data.table (datatable_job, bench/r_datatable_job.R),
# both on a table held in memory: the benchmark table of bench/patients_table.sh, once as texts
# (character columns, as fread reads a CSV with colClasses = "character") and once as numbers
# (age integer, the measurements double). Prints each one's median wall and CPU time, the peak
# of the process's resident memory during the run above what it held before (the input is held
# before; the result is part of the peak), the result's size, and how many result cells
# data.table gives differently from tovalix (and tovalix from numbers from tovalix from texts).
#
# Usage: Rscript bench/r_assess_bench.R [ROWS [RUNS]]   (default 1000000 and 3)
# tovalix and data.table must be installed (bench/r_assess_bench.sh installs tovalix from
# scripts/build-r.sh's tarball into a library of its own). Linux only (/proc/self).
args <- commandArgs(trailingOnly = TRUE)
rows <- if (length(args) >= 1L) as.integer(args[[1L]]) else 1000000L
runs <- if (length(args) >= 2L) as.integer(args[[2L]]) else 3L
script <- sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE)[1L])
root <- normalizePath(file.path(dirname(script), ".."))
source(file.path(root, "bench", "r_datatable_job.R"), encoding = "UTF-8")
suppressPackageStartupMessages(library(tovalix))
setDTthreads(0L)

texts <- fread(cmd = paste(shQuote(file.path(root, "bench", "patients_table.sh")), rows),
               colClasses = "character", na.strings = "", encoding = "UTF-8")
texts[, id := NULL]
numbers <- copy(texts)
numbers[, `:=`(age = as.integer(age), height = as.numeric(height), weight = as.numeric(weight),
               cr = as.numeric(cr), cysc = as.numeric(cysc))]
cat(sprintf("input: %d rows (bench/patients_table.sh) in memory; %d cores; R %s, data.table %s with %d threads\n",
            nrow(texts), parallel::detectCores(), getRversion(), packageVersion("data.table"),
            getDTthreads()))

kib_of <- function(field) {
    line <- grep(paste0("^", field, ":"), readLines("/proc/self/status"), value = TRUE)
    as.numeric(gsub("[^0-9]", "", line))
}
# One timed run: wall and CPU seconds (all threads), and the peak resident memory above the start.
measure <- function(f) {
    invisible(gc(full = TRUE))
    writeLines("5", "/proc/self/clear_refs")  # the peak (VmHWM) starts again from here
    before <- kib_of("VmRSS")
    time <- system.time(result <- f())
    list(wall = time[["elapsed"]], cpu = time[["user.self"]] + time[["sys.self"]],
         peak_mb = (kib_of("VmHWM") - before) / 1024, result = result)
}

jobs <- list(
    "tovalix texts" = function() assess(texts),
    "data.table texts" = function() datatable_job(texts),
    "tovalix numbers" = function() assess(numbers),
    "data.table numbers" = function() datatable_job(numbers)
)
timings <- setNames(vector("list", length(jobs)), names(jobs))
results <- list()
for (run in seq_len(runs)) {
    for (name in names(jobs)) {
        m <- measure(jobs[[name]])
        cat(sprintf("run %d  %-18s %6.2f s wall, %6.2f s CPU, peak +%6.0f MB\n", run, name, m$wall,
                    m$cpu, m$peak_mb))
        timings[[name]] <- rbind(timings[[name]], c(m$wall, m$cpu, m$peak_mb))
        if (run == 1L) results[[name]] <- m$result
        rm(m)
    }
}

cat(sprintf("medians over %d runs (peak: the largest):\n", runs))
for (name in names(jobs)) {
    t <- timings[[name]]
    cat(sprintf("  %-18s %6.2f s wall, %6.2f s CPU, peak +%6.0f MB, result %5.0f MB\n", name,
                median(t[, 1]), median(t[, 2]), max(t[, 3]),
                as.numeric(object.size(results[[name]])) / 2^20))
}
for (input in c("texts", "numbers")) {
    ratio <- median(timings[[paste("data.table", input)]][, 1]) / median(timings[[paste("tovalix", input)]][, 1])
    cat(sprintf("data.table / tovalix wall time from %s: %.2fx\n", input, ratio))
}

# The cells: the worked example first (rows 1 and 2), then every result cell.
examples <- read.csv(file.path(root, "tests", "data", "examples.csv"), colClasses = "character",
                     check.names = FALSE, encoding = "UTF-8")
cells <- setdiff(names(results[["tovalix texts"]]), c("error", "warning"))
expected <- unlist(examples[examples$example %in% c("worked-male", "worked-female"), cells])
got <- unlist(results[["tovalix texts"]][1:2, cells])
if (!identical(unname(got), unname(expected))) stop("tovalix: the worked example rows differ")
blank <- function(x) { x <- as.character(x); x[is.na(x)] <- ""; x }
differing <- function(a, b) {
    per_column <- vapply(cells, function(column) sum(blank(a[[column]]) != blank(b[[column]])), 0)
    rows_differing <- Reduce(`|`, lapply(cells, function(column) blank(a[[column]]) != blank(b[[column]])))
    list(cells = sum(per_column), rows = sum(rows_differing), per_column = per_column[per_column > 0])
}
report <- function(label, d) {
    cat(sprintf("%s: %d cells in %d rows differ (of %d cells)\n", label, d$cells, d$rows,
                length(cells) * nrow(texts)))
    if (d$cells > 0) cat(paste0("  ", names(d$per_column), " ", d$per_column, collapse = "\n"), "\n")
}
report("data.table vs tovalix, texts", differing(results[["data.table texts"]], results[["tovalix texts"]]))
report("data.table vs tovalix, numbers", differing(results[["data.table numbers"]], results[["tovalix texts"]]))
report("tovalix numbers vs tovalix texts", differing(results[["tovalix numbers"]], results[["tovalix texts"]]))
