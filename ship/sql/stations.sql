-- A station of a batch, once: the first and the last time it was seen,
-- whatever the order its records came in.
--   $1 station, $2 the times of its records (timestamptz[])
INSERT INTO stations (station, first_seen, last_seen)
SELECT $1, min(t), max(t)
  FROM unnest($2::timestamptz[]) t
    ON CONFLICT (station) DO UPDATE
   SET first_seen = least(stations.first_seen, EXCLUDED.first_seen),
       last_seen = greatest(stations.last_seen, EXCLUDED.last_seen)
