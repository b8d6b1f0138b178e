-- The listeners told that the bench ($1) changed. The payload is a hint only:
-- any role may NOTIFY, so a view reads the rows again.
SELECT pg_notify('rqv5_benches', $1)
