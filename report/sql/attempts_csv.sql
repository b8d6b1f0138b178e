-- Each attempt whole, for the CSV, in the order they began (then by id).
--   $1 begun at or after (NULL: no bound), $2 begun before (NULL: no bound),
--   $3 this host's runs still running (uuid[]), $4 other hosts' runs with no
--   run_end (uuid[]), $5 since when an attempt of those counts as running
SELECT attempt::text AS attempt,
       station,
       slot,
       device,
       operator,
       image_label,
       image_crc32,
       to_char(started AT TIME ZONE 'UTC', 'YYYY-MM-DD"T"HH24:MI:SS.MS"Z"') AS started,
       to_char(ended AT TIME ZONE 'UTC', 'YYYY-MM-DD"T"HH24:MI:SS.MS"Z"') AS ended,
       outcome,
       outcome_code,
       COALESCE(passed, false) AS passed,
       failed_step,
       diagnosis_code,
       diagnosis,
       seconds,
       packets_sent,
       packets_repeated,
       (ended IS NULL
        AND (run = ANY($3::uuid[])
             OR (run = ANY($4::uuid[]) AND started >= $5::timestamptz))) AS running
  FROM attempts
 WHERE ($1::timestamptz IS NULL OR started >= $1::timestamptz)
   AND ($2::timestamptz IS NULL OR started < $2::timestamptz)
 ORDER BY started, attempt
