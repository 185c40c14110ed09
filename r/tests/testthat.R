library(testthat)
library(tovalix)

test_check("tovalix")
