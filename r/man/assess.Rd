\name{assess}
\alias{assess}
\alias{tovalix}
\title{Kidney function of every patient in a table, as tovalix-batch gives it}
\description{
Assesses every row of a table of patients with the calculation of the
\command{tovalix-batch} command-line tool and returns the columns that tool adds to a
CSV file: the same texts, cell for cell, or on request the numbers behind them.
}
\usage{
assess(df, texts = TRUE, decimal_separator = ".", threads = 0, equations = NULL,
       cr_unit = "mg/dl")
}
\arguments{
  \item{df}{a data.frame, a tibble, a data.table, or a named list of columns of equal length.}
  \item{texts}{\code{TRUE}: every added column as character, the cells
    \command{tovalix-batch} writes. \code{FALSE}: the values as double (\code{NA} where the
    cell is empty), the stages and categories as ordered factors, \code{error} and
    \code{warning} as character.}
  \item{decimal_separator}{\code{"."} or \code{","}: how decimals are written in text cells
    and in the results (\command{tovalix-batch}'s \option{--decimal-separator}).}
  \item{threads}{how many threads to calculate on: 0 as many as \command{tovalix-batch}
    takes (one fewer than the cores, with the calling thread helping), 1 the calling thread
    only.}
  \item{equations}{further equations of the catalogue, by the names and groups of
    \command{tovalix-batch}'s \option{--equations}, in any case: \code{"all"},
    \code{c("adult", "JSPNcr")} or \code{"child,KFRE"}. The groups are \code{adult}
    (\code{CKDEPI2009}, \code{CKDEPI2009JP}, \code{CKDEPI2021}, \code{MDRD175}, \code{EKFC},
    \code{CKDEPI2012cys}, \code{EKFCcys}, \code{CKDEPI2012crcys}, \code{CKDEPI2021crcys}),
    \code{child} (\code{JSPNcr}, \code{JSPNcys}, \code{Schwartz}, \code{CKiDcr},
    \code{CKiDcys}, \code{CKiDcrcys}), \code{kfre} (\code{KFRE}) and \code{all}. Their columns
    (\code{eGFR_} and the name; \code{KFRE2y} and \code{KFRE5y}, the kidney failure risk in
    \%) follow \code{Referral} in the catalogue's order, each once; with \code{texts = FALSE} they
    are double, \code{NA} where the cell is empty. A cell is empty outside the equation's ages
    or without its inputs, and \code{warning} says why. An unknown name is an error whose
    message lists the valid names. \code{NULL} (the default) or \code{character(0)}: none.}
  \item{cr_unit}{\code{"mg/dl"} or \code{"umol/l"}: the unit of the creatinine cells
    (\command{tovalix-batch}'s \option{--cr-unit}); micromoles per litre are divided by 88.4
    before every equation, the window's four included.}
}
\details{
\subsection{Columns}{
The inputs are found by their column names, as \command{tovalix-batch} finds them in a
header: case, full-width forms, blanks, \code{-} and \code{_} do not matter, and a unit in
brackets at the end is ignored (\code{"Cr(mg/dl)"}, \code{"体重（kg）"}).
\tabular{ll}{
  age \tab \code{age}, \code{年齢} \cr
  sex \tab \code{sex}, \code{性別} \cr
  height (cm) \tab \code{height}, \code{身長} \cr
  weight (kg) \tab \code{weight}, \code{体重} \cr
  serum creatinine (mg/dl) \tab \code{cr}, \code{クレアチニン}, \code{血清クレアチニン} \cr
  cystatin C (mg/l) \tab \code{cysc}, \code{Cys-C}, \code{シスタチンC} \cr
  urine albumin/Cr (mg/gCr) \tab \code{uacr}, \code{尿アルブミン/Cr比}, \code{尿中アルブミン/Cr比}, \code{尿アルブミン/クレアチニン比} \cr
  urine protein/Cr (g/gCr) \tab \code{upcr}, \code{尿蛋白/Cr比}, \code{尿中蛋白/Cr比}, \code{尿蛋白/クレアチニン比} \cr
  cause of the disease \tab \code{cause}, \code{原疾患}, \code{原因} \cr
  urine protein dipstick \tab \code{dipstick}, \code{尿蛋白定性}, \code{尿蛋白} \cr
  haematuria \tab \code{hematuria}, \code{血尿} \cr
  diabetes \tab \code{diabetes}, \code{糖尿病} \cr
  hypertension \tab \code{hypertension}, \code{高血圧} \cr
  patient id \tab \code{id}, \code{患者ID}, \code{カルテ番号} \cr
  date of the visit \tab \code{date}, \code{検査日}, \code{採血日}, \code{日付} \cr
}
Diabetes and hypertension are read as the haematuria is (\code{あり}, \code{なし}, \code{1},
\code{0}, \code{yes}, \code{no}, \ldots), for the kidney failure risk from a protein ratio.
The cause, dipstick and haematuria take \command{tovalix-batch}'s spellings (\code{糖尿病},
\code{diabetes}, \ldots; \code{−}, \code{±}, \code{1+}, \ldots; \code{あり}, \code{なし},
\ldots). The patient id and the date are recognised (an input named twice is an error) but give
no course columns here. Other columns are ignored; an input without a column is empty in every
row. The sex is
empty or \code{0} (not given), \code{1}, \code{男性}, \code{男}, \code{m}, \code{male}
(male), \code{2}, \code{女性}, \code{女}, \code{f}, \code{female} (female), in any case and
in full-width or half-width letters.
}
\subsection{Cells}{
Each cell is read as the same text typed into a CSV cell would be read:
\itemize{
  \item character columns as their texts, factors as their levels' texts;
  \item a number (double, integer, \code{integer64}) as the text a person would type for it,
    its shortest decimal text that reads back as the same number: \code{60} is \code{"60"},
    \code{0.9} is \code{"0.9"}, \code{0.1 + 0.2} is \code{"0.30000000000000004"}. So a
    column of numbers, the same values as text, and \command{tovalix-batch} on the CSV file
    give the same cells;
  \item a logical as its text, \code{"TRUE"} or \code{"FALSE"}, which is no number (a column
    that \code{read.csv} found empty is logical \code{NA}, which is fine);
  \item \code{NA}, \code{NaN} and \code{""} as an empty cell.
}
A cell that cannot be read never stops the run: its row says why in \code{error} (the row
is not calculated) or \code{warning} (the row is calculated without it), as
\command{tovalix-batch} says it. Texts are read and written as UTF-8, whatever encoding R
marks them with.
}
}
\value{
A data.frame with the input's row names and the columns \command{tovalix-batch} adds, in
its order: \code{eGFR1}, \code{Byouki1}, \code{BSA}, \code{eGFR2}, \code{eGFRNet2},
\code{Byouki2}, \code{eGFR3}, \code{eGFRNet3}, \code{Byouki3}, \code{eGFR4},
\code{GCategory2}, \code{GCategory3}, \code{GCategory4}, \code{eGFRNet4}, \code{eGFR5},
\code{eGFRNet5}, \code{GCategory5}, \code{ACategory}, \code{CGA}, \code{CGARisk},
\code{Referral}, \code{error}, \code{warning}; the columns of \code{equations}, if any,
follow \code{Referral}. With \code{texts = TRUE} every column is character, \code{""}
where the cell is empty. \code{cbind(df, assess(df))} is the table \command{tovalix-batch}
writes.

A table that cannot be read at all is an error: no column names an input, two columns name
the same input, a column of an input holds lists or other values that are no cells, an
unknown equation name, or an argument is out of range.
}
\examples{
## A small table; English and Japanese column names alike.
patients <- data.frame(
  年齢 = c(60, 60, 70),
  性別 = c("男性", "女性", "女性"),
  身長 = c(170, 170, 155),
  体重 = c(65, 65, 50),
  クレアチニン = c(0.9, 0.9, 1.0),
  シスタチンC = c(0.8, 0.8, 1.2)
)
results <- tovalix::assess(patients)
cbind(patients, results[, c("eGFR3", "Byouki3", "eGFR4", "GCategory5")])

## Numbers and ordered factors, to count or plot:
values <- tovalix::assess(patients, texts = FALSE)
table(values$Byouki3)
mean(values$eGFR3)

## Further equations: the adults' and the children's beside the window's.
assess(patients, equations = c("CKDEPI2021", "EKFC"))[, c("eGFR_CKDEPI2021", "eGFR_EKFC")]

## In EZR, add the columns to the active data set from the script window:
## Dataset <- cbind(Dataset, tovalix::assess(Dataset))
}
