-- oldest writer: 5.0.0
-- How far each bench's shipper has shipped each of its logs, kept in the
-- database beside the records and written in the same transaction as the
-- records it covers, so that the two never disagree. A database can go back in
-- time (an asynchronous standby promoted without the last commits, a restore
-- from a backup): its marks go back with its records, and a shipper that reads
-- them at each new connection ships again what the database no longer holds.
--
-- Older shippers may go on writing to a schema with this step: they never
-- read the table, and only what they ship is then not marked (their own cursor
-- on the bench is all they go by).
CREATE TABLE ship_marks (
    bench      text NOT NULL,   -- the shipper's host name
    log        text NOT NULL,   -- the log's absolute path on the bench
    head       text NOT NULL,   -- SHA-256 (hex) of the file's first line: the file, whatever rotation named it
    shipped_to bigint NOT NULL, -- the byte after the file's last line in the database
    lines      bigint NOT NULL, -- the file's lines up to there
    changed    timestamptz NOT NULL DEFAULT now(),
    PRIMARY KEY (bench, log, head)
);
