-- The bench ($1) is still heard, nothing it shows having changed: the
-- listeners are told in the same statement. No row: the bench's row is gone
-- (someone deleted it), and the shipper writes it whole again.
WITH heard AS (
    UPDATE benches SET heard = now() WHERE station = $1 RETURNING station
)
SELECT pg_notify('rqv5_benches', station) AS notified FROM heard
