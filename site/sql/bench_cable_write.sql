-- A cable of the bench written just now ($1), at its place $2: its name $3,
-- short name $4 and view $5 (JSON, as the bus carries it), stamped with the
-- bench's new revision so that views read again only the cables changed.
INSERT INTO bench_cables AS c (station, place, name, short_name, revision, view, changed)
SELECT b.station, $2, $3, $4, b.revision, $5, now()
  FROM benches b
 WHERE b.station = $1
ON CONFLICT (station, place) DO UPDATE
   SET name = EXCLUDED.name,
       short_name = EXCLUDED.short_name,
       revision = EXCLUDED.revision,
       view = EXCLUDED.view,
       changed = now()
