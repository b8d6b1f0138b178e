-- The sessions holding a lock on ship's tables in a transaction older than
-- the wait that gave up ($1, in seconds): who held the batch back.
SELECT DISTINCT a.pid,
       coalesce(nullif(a.application_name, ''), '?') AS application,
       coalesce(a.usename::text, '?') AS username,
       c.relname AS relation,
       coalesce(extract(epoch FROM now() - a.xact_start)::bigint, -1) AS seconds
  FROM pg_locks l
  JOIN pg_class c ON c.oid = l.relation
  JOIN pg_stat_activity a ON a.pid = l.pid
 WHERE l.granted
   AND l.pid <> pg_backend_pid()
   AND l.mode <> 'AccessShareLock'
   AND c.relname IN ('attempts', 'runs', 'stations', 'refused_radios', 'too_soon', 'unshipped_lines',
                     'report_attempts', 'report_places')
   AND (a.xact_start IS NULL OR a.xact_start < now() - make_interval(secs => $1::double precision))
 ORDER BY a.pid
 LIMIT 5
