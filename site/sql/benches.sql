-- The benches as their shippers last wrote them: every bench when $1 is null,
-- else those named in $1 (a JSON array of names, from the notifications).
-- The ages are the server's clock, so that no bench's clock counts.
SELECT station,
       shipper_version,
       station_running,
       revision,
       cables,
       state,
       (extract(epoch FROM heard) * 1000)::bigint AS heard_ms,
       (extract(epoch FROM now() - heard) * 1000)::bigint AS heard_age_ms
  FROM benches
 WHERE $1::jsonb IS NULL
    OR station IN (SELECT jsonb_array_elements_text($1::jsonb))
 ORDER BY station
