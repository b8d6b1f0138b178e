-- The runs that may still be going on, in a schema of version 1, which keeps
-- no process_started: as live_runs.sql with 0 for it.
SELECT r.run::text AS run,
       COALESCE(r.station, '') AS station,
       COALESCE(r.pid, 0) AS pid,
       COALESCE(r.boot_id, '') AS boot_id,
       0::bigint AS process_started
  FROM runs r
 WHERE r.ended IS NULL
   AND EXISTS (SELECT 1 FROM attempts a WHERE a.run = r.run AND a.ended IS NULL)
