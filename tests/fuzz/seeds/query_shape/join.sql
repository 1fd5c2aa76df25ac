SELECT DISTINCT t.a x, f(:p, ?) AS "q""r" FROM (t JOIN s.u v ON a = :"n m"), (SELECT 1 FROM w) z WHERE b = :1st
