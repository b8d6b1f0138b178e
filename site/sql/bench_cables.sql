-- The cables changed since the revision a view has of each bench: $1 is a
-- JSON object of bench name to that revision (0 for a bench not read yet).
SELECT c.station,
       c.place,
       c.name,
       c.short_name,
       c.view,
       (extract(epoch FROM now() - c.changed) * 1000)::bigint AS age_ms
  FROM bench_cables c
  JOIN jsonb_each_text($1::jsonb) AS known (station, revision)
    ON c.station = known.station AND c.revision > known.revision::bigint
 ORDER BY c.station, c.place
