-- How far a file of a log is shipped, in the transaction of the lines it
-- covers.
--   $1 bench, $2 log, $3 head, $4 shipped_to, $5 lines
INSERT INTO ship_marks (bench, log, head, shipped_to, lines)
VALUES ($1, $2, $3, $4, $5)
    ON CONFLICT (bench, log, head) DO UPDATE
   SET shipped_to = EXCLUDED.shipped_to,
       lines = EXCLUDED.lines,
       changed = now()
