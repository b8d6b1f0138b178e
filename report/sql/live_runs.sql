-- The runs that may still be going on: no run_end, and an attempt still
-- open. Whether each is, the client tells from its process (station, pid,
-- boot_id and the process's start in clock ticks after boot).
SELECT r.run::text AS run,
       COALESCE(r.station, '') AS station,
       COALESCE(r.pid, 0) AS pid,
       COALESCE(r.boot_id, '') AS boot_id,
       COALESCE(r.process_started, 0) AS process_started
  FROM runs r
 WHERE r.ended IS NULL
   AND EXISTS (SELECT 1 FROM attempts a WHERE a.run = r.run AND a.ended IS NULL)
