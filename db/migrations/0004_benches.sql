-- oldest writer: 5.0.0
-- The benches as they are now, beside their records: each bench's shipper
-- keeps its row and its cables' rows up to date from the station it watches on
-- the bus, and says so with NOTIFY rqv5_benches (the payload names the bench).
-- A site view follows them with LISTEN and reads the rows again: the payload
-- is a hint only, as any role may NOTIFY.
--
-- Programs from the version on the first line on may write to a schema with
-- this step: it only adds tables and a nullable column, which older shippers
-- never read. A shipper refuses a newer schema only when one of its steps
-- names a version after its own.
ALTER TABLE schema_version ADD COLUMN oldest_writer text;

-- One row per bench, by the station name its records carry (its host name).
-- `heard` is the server's clock at the shipper's latest write, so that the
-- benches' own clocks never make one look silent or alive.
CREATE TABLE benches (
    station         text PRIMARY KEY,
    shipper_version text NOT NULL,           -- the shipper's program version
    station_running boolean NOT NULL,        -- false: the shipper sees no station
    revision        bigint NOT NULL,         -- counts the changes of what the bench shows
    cables          integer NOT NULL,        -- how many cables its station has (rows in bench_cables)
    state           jsonb NOT NULL,          -- the station object's properties as the bus carries them
    changed         timestamptz NOT NULL DEFAULT now(),
    heard           timestamptz NOT NULL DEFAULT now()
);

-- One row per cable of a bench's station, in the station's order (`place`):
-- the cable's whole view as the bus carries it, so that a view of the site
-- shows the tiles the station window shows. `revision` is the bench's at the
-- cable's latest change: a view reads again only the cables changed since
-- the revision it has.
CREATE TABLE bench_cables (
    station    text NOT NULL REFERENCES benches (station) ON DELETE CASCADE,
    place      integer NOT NULL,
    name       text NOT NULL,
    short_name text NOT NULL,
    revision   bigint NOT NULL,
    view       jsonb NOT NULL,
    changed    timestamptz NOT NULL DEFAULT now(), -- as of which the view's running time counts
    PRIMARY KEY (station, place)
);
