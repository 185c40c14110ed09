-- The yardstick of bench/sql_postgres_bench.sh: the four equations, the BSA, the uncorrected
-- values and the stages written by hand in SQL, as an analyst would write them for a table
-- labs(id, age, sex, height, weight, cr, cysc), with round() for the texts. The coefficients are
-- those of docs/equations.md; the sex spellings those tovalix-batch reads. What it leaves out, as
-- bench/r_datatable_job.R does: the guideline columns, the notes, the checks of the cells, and
-- the engine's extended precision and rounding (doubles here, and round() of the double as
-- numeric at 15 significant digits, so a result on a boundary may differ in its last digit or
-- its stage). OFFSET 0 keeps each subquery a step of its own: without it PostgreSQL folds them
-- into one and computes an estimate again for each place that names it (3.5 times the time).
SELECT id,
    round(e1::numeric, 1)::text AS "eGFR1",
    CASE WHEN e1 >= 90 THEN '1期' WHEN e1 >= 60 THEN '2期' WHEN e1 >= 30 THEN '3期'
         WHEN e1 >= 15 THEN '4期' WHEN e1 IS NOT NULL THEN '5期' END AS "Byouki1",
    round(bsa::numeric, 2)::text AS "BSA",
    round(e2::numeric, 1)::text AS "eGFR2",
    round((bsa / 1.73 * e2)::numeric, 1)::text AS "eGFRNet2",
    CASE WHEN e2 >= 90 THEN '1期' WHEN e2 >= 60 THEN '2期' WHEN e2 >= 30 THEN '3期'
         WHEN e2 >= 15 THEN '4期' WHEN e2 IS NOT NULL THEN '5期' END AS "Byouki2",
    round(e3::numeric, 1)::text AS "eGFR3",
    round((bsa / 1.73 * e3)::numeric, 1)::text AS "eGFRNet3",
    CASE WHEN e3 >= 90 THEN '1期' WHEN e3 >= 60 THEN '2期' WHEN e3 >= 30 THEN '3期'
         WHEN e3 >= 15 THEN '4期' WHEN e3 IS NOT NULL THEN '5期' END AS "Byouki3",
    round(e4::numeric, 1)::text AS "eGFR4"
FROM (
    SELECT id, bsa,
        (140 - age) * weight / (72 * cr) * CASE WHEN female THEN 0.85 ELSE 1 END AS e1,
        0.741 * 175 * cr ^ -1.154 * age ^ -0.203 * CASE WHEN female THEN 0.742 ELSE 1 END AS e2,
        194 * cr ^ -1.094 * age ^ -0.287 * CASE WHEN female THEN 0.739 ELSE 1 END AS e3,
        104 * cysc ^ -1.019 * 0.996 ^ age * CASE WHEN female THEN 0.929 ELSE 1 END - 8 AS e4
    FROM (
        SELECT id, height, weight,
            weight ^ 0.425 * height ^ 0.725 * 0.007184 AS bsa,
            -- Without a sex the estimates are NULL (the age is, which every one of them needs).
            CASE WHEN s IN ('1', '男性', '男', 'm', 'male', '2', '女性', '女', 'f', 'female') THEN age::float8 END AS age,
            s IN ('2', '女性', '女', 'f', 'female') AS female,
            cr::float8 AS cr, cysc::float8 AS cysc
        FROM (SELECT l.*, lower(trim(l.sex)) AS s FROM labs l) AS spelled
        OFFSET 0
    ) AS inputs
    OFFSET 0
) AS estimates
