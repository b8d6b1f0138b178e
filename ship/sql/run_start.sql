-- A run's start; a start given again (or after its end) fills only what the
-- row lacks and keeps the earliest time.
--   $1 run, $2 started, $3 command, $4 station, $5 operator,
--   $6 program_version, $7 pid, $8 boot_id, $9 image_source, $10 image_label,
--   $11 image_crc32, $12 image_sha256, $13 baud, $14 boot_block,
--   $15 cables (text[]), $16 process_started
INSERT INTO runs (run, started, command, station, operator, program_version, pid, boot_id,
                  image_source, image_label, image_crc32, image_sha256, baud, boot_block, cables,
                  process_started)
VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15, $16)
    ON CONFLICT (run) DO UPDATE
   SET started = least(runs.started, EXCLUDED.started),
       command = coalesce(runs.command, EXCLUDED.command),
       station = coalesce(runs.station, EXCLUDED.station),
       operator = coalesce(runs.operator, EXCLUDED.operator),
       program_version = coalesce(runs.program_version, EXCLUDED.program_version),
       pid = coalesce(runs.pid, EXCLUDED.pid),
       boot_id = coalesce(runs.boot_id, EXCLUDED.boot_id),
       image_source = coalesce(runs.image_source, EXCLUDED.image_source),
       image_label = coalesce(runs.image_label, EXCLUDED.image_label),
       image_crc32 = coalesce(runs.image_crc32, EXCLUDED.image_crc32),
       image_sha256 = coalesce(runs.image_sha256, EXCLUDED.image_sha256),
       baud = coalesce(runs.baud, EXCLUDED.baud),
       boot_block = coalesce(runs.boot_block, EXCLUDED.boot_block),
       cables = coalesce(runs.cables, EXCLUDED.cables),
       process_started = coalesce(runs.process_started, EXCLUDED.process_started)
