# The batch job of tovalix-batch as a vectorised R data.table program on files, the yardstick of
# bench/batch_vs_r.sh: read the table, add the columns of datatable_job (bench/r_datatable_job.R,
# which says what it does and leaves out), write the table.
#
# Usage: Rscript bench/r_datatable.R IN.csv OUT.csv
# The input is UTF-8 with the columns age, sex, height, weight, cr, cysc (and optionally uacr,
# upcr) under those names. Every input cell is copied to the output as it came (read as text,
# then converted), like tovalix-batch does; a missing result is written as nothing.
args <- commandArgs(trailingOnly = TRUE)
if (length(args) != 2L) {
    cat("usage: Rscript bench/r_datatable.R IN.csv OUT.csv\n", file = stderr())
    quit(status = 2L)
}
script <- sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE)[1L])
source(file.path(dirname(script), "r_datatable_job.R"), encoding = "UTF-8")
setDTthreads(0L)  # every core, as tovalix-batch uses every core

dt <- fread(args[[1L]], colClasses = "character", na.strings = "", encoding = "UTF-8")
added <- datatable_job(dt)
dt[, (names(added)) := added]
fwrite(dt, args[[2L]], quote = "auto", na = "")
