-- The update log's records, one row per thing a bench did: the runs of the
-- station and of `update --log`, the attempts (start and end joined into one
-- row), the radios not updated, the radios seen again too soon, and the
-- stations. Every row is known by the record's own identity, so shipping a
-- record twice changes nothing.

-- A station: a bench's computer, by its host name.
CREATE TABLE stations (
    station    text PRIMARY KEY,
    first_seen timestamptz NOT NULL,
    last_seen  timestamptz NOT NULL
);

-- A run of `station` or `update --log`: its run_start and its run_end.
-- A run_end shipped before its run_start (the start is in a file not shipped)
-- makes a row with the start's columns null.
CREATE TABLE runs (
    run             uuid PRIMARY KEY,
    started         timestamptz,
    ended           timestamptz,
    how             text,        -- run_end's "how": stopped, interrupted, signal, abandoned, log_failed
    command         text,        -- "station" or "update"
    station         text,
    operator        text,
    program_version text,
    pid             integer,
    boot_id         text,
    image_source    text,
    image_label     text,
    image_crc32     text,
    image_sha256    text,
    baud            integer,
    boot_block      boolean,
    cables          text[]
);

-- An update attempt: its start and its end in one row. An attempt whose end has
-- not come (ended is null) is open. An end read alone fills the start's
-- columns too: it repeats them. An end written by a later run ("unfinished")
-- gives way to the attempt's real end.
CREATE TABLE attempts (
    attempt             uuid PRIMARY KEY,
    started             timestamptz NOT NULL,
    ended               timestamptz,
    run                 uuid,        -- the run that began the attempt
    start_seq           integer,
    end_run             uuid,        -- the run that wrote the end
    end_seq             integer,
    schema              integer NOT NULL,
    station             text,
    operator            text,
    slot                text,
    slot_short          text,
    device              text,
    adapter_vid_pid     text,
    adapter_serial      text,
    adapter_description text,
    image_source        text,
    image_label         text,
    image_crc32         text,
    image_sha256        text,
    boot_block          boolean,
    baud                integer,
    program_version     text,
    outcome             text,
    outcome_code        text,
    passed              boolean,
    failed_step         text,
    diagnosis           text,
    diagnosis_code      text,
    seconds             numeric(12, 3),
    packets_sent        integer,
    packets_repeated    integer
);

-- A radio the station did not update: one of another region (region_error) or
-- one whose answer no RQ-V5 gives (identify_failed).
CREATE TABLE refused_radios (
    run                 uuid NOT NULL,
    seq                 integer NOT NULL,
    time                timestamptz NOT NULL,
    station             text,
    slot                text,
    slot_short          text,
    device              text,
    adapter_vid_pid     text,
    adapter_serial      text,
    adapter_description text,
    outcome_code        text,
    diagnosis           text,
    diagnosis_code      text,
    answer              text,
    PRIMARY KEY (run, seq)
);

-- A radio seen again on its cable soon after its update ended, not updated again.
CREATE TABLE too_soon (
    run                 uuid NOT NULL,
    seq                 integer NOT NULL,
    time                timestamptz NOT NULL,
    station             text,
    slot                text,
    slot_short          text,
    device              text,
    adapter_vid_pid     text,
    adapter_serial      text,
    adapter_description text,
    updated_attempt     uuid,
    updated             timestamptz,
    PRIMARY KEY (run, seq)
);

-- A line of a log that is no record, or a record the database would not take,
-- with why: nothing read is left out without a trace. Known by the line's
-- SHA-256, so a line shipped twice is kept once.
CREATE TABLE unshipped_lines (
    line_sha256 text PRIMARY KEY,
    file        text NOT NULL,
    "offset"    bigint NOT NULL,
    line        text NOT NULL,   -- as read, bytes that are not UTF-8 as U+FFFD
    reason      text NOT NULL,
    noted       timestamptz NOT NULL DEFAULT now()
);

-- The report's questions: a time range, grouped by day, station, cable, image,
-- operator or diagnosis.
CREATE INDEX attempts_started ON attempts (started);
CREATE INDEX attempts_station_started ON attempts (station, started);
CREATE INDEX attempts_open ON attempts (started) WHERE ended IS NULL OR outcome_code = 'unfinished';
CREATE INDEX refused_radios_time ON refused_radios (time);
CREATE INDEX runs_station ON runs (station, started);
