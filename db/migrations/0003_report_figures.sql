-- What `rqv5flash log --database` counts, kept narrow beside the attempts: per
-- attempt its start, one number for its duration and how it ended, and one for
-- its place (station, cable, operator, image and cause together). The report
-- reads a year of attempts and groups them by these in a fraction of the time
-- the wide rows of `attempts`, with their text keys, take: each column grouped
-- by costs the server about as much as reading the row. Triggers on `attempts`
-- keep it equal to them: whatever writes an attempt (ship, a site's own tools)
-- writes its figures too.

-- Each combination of the texts the report groups attempts by, once, with the
-- number that stands for it: the keys as the report names them.
CREATE TABLE report_places (
    id          integer GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    station     text NOT NULL,
    slot        text NOT NULL,
    operator    text NOT NULL,
    image       text NOT NULL,  -- the label, else the CRC-32 as eight small hex digits
    diagnosis   text NOT NULL,  -- diagnosis_code, 'unknown' where there is none
    failed_step text NOT NULL,
    UNIQUE (station, slot, operator, image, diagnosis, failed_step)
);

-- An image as the report names it: its label, else its CRC-32 as eight small
-- hex digits.
CREATE FUNCTION report_image_key(label text, crc32 text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN COALESCE(label, '') <> '' THEN label
                WHEN crc32 ~ '^[0-9a-fA-F]{1,8}$' THEN lpad(lower(crc32), 8, '0')
                ELSE '00000000' END
$$;

-- An attempt's figures, its place as texts.
CREATE FUNCTION report_figures_of(a attempts)
RETURNS TABLE (attempt uuid, started timestamptz, figure bigint, run uuid, station text, slot text,
               operator text, image text, diagnosis text, failed_step text)
LANGUAGE sql IMMUTABLE AS $$
    SELECT a.attempt, a.started,
           CASE WHEN a.ended IS NULL OR a.outcome_code = 'unfinished' THEN 2
                ELSE COALESCE((a.seconds * 1000)::bigint, 0) * 4 END
               + CASE WHEN a.ended IS NOT NULL AND a.passed IS TRUE THEN 1 ELSE 0 END,
           CASE WHEN a.ended IS NULL THEN a.run END,
           COALESCE(a.station, ''), COALESCE(a.slot, ''), COALESCE(a.operator, ''),
           report_image_key(a.image_label, a.image_crc32),
           COALESCE(NULLIF(a.diagnosis_code, ''), 'unknown'), COALESCE(a.failed_step, '')
$$;

CREATE TABLE report_attempts (
    attempt uuid PRIMARY KEY,
    started timestamptz NOT NULL,
    -- The duration in milliseconds times 4 (0 for an attempt with no end of
    -- its own: open, or ended as unfinished by a later run), plus 2 for such
    -- an attempt, plus 1 for one that ended and passed.
    figure  bigint NOT NULL,
    place   integer NOT NULL,  -- report_places
    run     uuid               -- of an open attempt only (ended is null): whether it still runs
);
CREATE INDEX report_attempts_started ON report_attempts (started);

-- The figures of the attempts a statement wrote (`changed`, its transition
-- table): their places into report_places, then their rows.
CREATE FUNCTION report_attempts_changed() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER AS $$
BEGIN
    INSERT INTO report_places (station, slot, operator, image, diagnosis, failed_step)
    SELECT DISTINCT f.station, f.slot, f.operator, f.image, f.diagnosis, f.failed_step
    FROM changed c, report_figures_of(c) f ORDER BY 1, 2, 3, 4, 5, 6
    ON CONFLICT DO NOTHING;
    INSERT INTO report_attempts (attempt, started, figure, place, run)
    SELECT f.attempt, f.started, f.figure, p.id, f.run
    FROM changed c, report_figures_of(c) f
    JOIN report_places p USING (station, slot, operator, image, diagnosis, failed_step)
    ON CONFLICT (attempt) DO UPDATE SET started = EXCLUDED.started, figure = EXCLUDED.figure,
        place = EXCLUDED.place, run = EXCLUDED.run;
    RETURN NULL;
END
$$;
-- Attempts deleted (`gone`) take their figures with them; a site that keeps
-- only some years of attempts keeps only their figures.
CREATE FUNCTION report_attempts_deleted() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER AS $$
BEGIN
    IF TG_OP = 'TRUNCATE' THEN
        TRUNCATE report_attempts;
    ELSE
        DELETE FROM report_attempts r USING gone g WHERE r.attempt = g.attempt;
    END IF;
    RETURN NULL;
END
$$;
-- The functions write as the schema's owner, so a role that may add attempts
-- needs no rights on the figures; they find the tables in the schema they
-- were made in, whatever the caller's search_path.
DO $$
BEGIN
    EXECUTE format('ALTER FUNCTION report_attempts_changed() SET search_path = %I, pg_catalog',
                   current_schema());
    EXECUTE format('ALTER FUNCTION report_attempts_deleted() SET search_path = %I, pg_catalog',
                   current_schema());
END
$$;

CREATE TRIGGER attempts_inserted AFTER INSERT ON attempts REFERENCING NEW TABLE AS changed
    FOR EACH STATEMENT EXECUTE FUNCTION report_attempts_changed();
CREATE TRIGGER attempts_updated AFTER UPDATE ON attempts REFERENCING NEW TABLE AS changed
    FOR EACH STATEMENT EXECUTE FUNCTION report_attempts_changed();
CREATE TRIGGER attempts_deleted AFTER DELETE ON attempts REFERENCING OLD TABLE AS gone
    FOR EACH STATEMENT EXECUTE FUNCTION report_attempts_deleted();
CREATE TRIGGER attempts_truncated AFTER TRUNCATE ON attempts
    FOR EACH STATEMENT EXECUTE FUNCTION report_attempts_deleted();

-- The attempts already there.
INSERT INTO report_places (station, slot, operator, image, diagnosis, failed_step)
SELECT DISTINCT f.station, f.slot, f.operator, f.image, f.diagnosis, f.failed_step
FROM attempts c, report_figures_of(c) f ORDER BY 1, 2, 3, 4, 5, 6;
INSERT INTO report_attempts (attempt, started, figure, place, run)
SELECT f.attempt, f.started, f.figure, p.id, f.run
FROM attempts c, report_figures_of(c) f
JOIN report_places p USING (station, slot, operator, image, diagnosis, failed_step);
ANALYZE report_places;
ANALYZE report_attempts;
