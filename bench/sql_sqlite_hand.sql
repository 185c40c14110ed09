-- The yardstick of bench/sql_sqlite_bench.py: bench/sql_postgres_hand.sql in SQLite's SQL (its
-- math functions, printf for the texts), for a table labs(id, age, sex, height, weight, cr,
-- cysc) of INTEGER, TEXT and REAL values. What it leaves out is what that one leaves out. LIMIT
-- -1 keeps each subquery a step of its own, as OFFSET 0 does there (SQLite would otherwise fold
-- them into one and compute an estimate again for each place that names it: 5.5 times the time).
SELECT id,
    CASE WHEN e1 IS NOT NULL THEN printf('%.1f', e1) END AS eGFR1,
    CASE WHEN e1 >= 90 THEN '1期' WHEN e1 >= 60 THEN '2期' WHEN e1 >= 30 THEN '3期'
         WHEN e1 >= 15 THEN '4期' WHEN e1 IS NOT NULL THEN '5期' END AS Byouki1,
    CASE WHEN bsa IS NOT NULL THEN printf('%.2f', bsa) END AS BSA,
    CASE WHEN e2 IS NOT NULL THEN printf('%.1f', e2) END AS eGFR2,
    CASE WHEN bsa IS NOT NULL AND e2 IS NOT NULL THEN printf('%.1f', bsa / 1.73 * e2) END AS eGFRNet2,
    CASE WHEN e2 >= 90 THEN '1期' WHEN e2 >= 60 THEN '2期' WHEN e2 >= 30 THEN '3期'
         WHEN e2 >= 15 THEN '4期' WHEN e2 IS NOT NULL THEN '5期' END AS Byouki2,
    CASE WHEN e3 IS NOT NULL THEN printf('%.1f', e3) END AS eGFR3,
    CASE WHEN bsa IS NOT NULL AND e3 IS NOT NULL THEN printf('%.1f', bsa / 1.73 * e3) END AS eGFRNet3,
    CASE WHEN e3 >= 90 THEN '1期' WHEN e3 >= 60 THEN '2期' WHEN e3 >= 30 THEN '3期'
         WHEN e3 >= 15 THEN '4期' WHEN e3 IS NOT NULL THEN '5期' END AS Byouki3,
    CASE WHEN e4 IS NOT NULL THEN printf('%.1f', e4) END AS eGFR4
FROM (
    SELECT id, bsa,
        (140 - age) * weight / (72 * cr) * CASE WHEN female THEN 0.85 ELSE 1 END AS e1,
        0.741 * 175 * pow(cr, -1.154) * pow(age, -0.203) * CASE WHEN female THEN 0.742 ELSE 1 END AS e2,
        194 * pow(cr, -1.094) * pow(age, -0.287) * CASE WHEN female THEN 0.739 ELSE 1 END AS e3,
        104 * pow(cysc, -1.019) * pow(0.996, age) * CASE WHEN female THEN 0.929 ELSE 1 END - 8 AS e4
    FROM (
        SELECT id, height, weight,
            pow(weight, 0.425) * pow(height, 0.725) * 0.007184 AS bsa,
            CASE WHEN s IN ('1', '男性', '男', 'm', 'male', '2', '女性', '女', 'f', 'female') THEN age END AS age,
            s IN ('2', '女性', '女', 'f', 'female') AS female,
            cr, cysc
        FROM (SELECT l.*, lower(trim(l.sex)) AS s FROM labs l)
        LIMIT -1
    )
    LIMIT -1
)
