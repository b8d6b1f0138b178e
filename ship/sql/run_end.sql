-- A run's end.
--   $1 run, $2 ended, $3 how
INSERT INTO runs (run, ended, how)
VALUES ($1, $2, $3)
    ON CONFLICT (run) DO UPDATE
   SET ended = EXCLUDED.ended,
       how = EXCLUDED.how
