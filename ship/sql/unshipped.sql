-- A line that is no record, or a record the database refused, once.
--   $1 line_sha256, $2 file, $3 offset, $4 line, $5 reason
INSERT INTO unshipped_lines (line_sha256, file, "offset", line, reason)
VALUES ($1, $2, $3, $4, $5)
    ON CONFLICT DO NOTHING
