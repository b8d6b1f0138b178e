-- An attempt's start: the row, or on a row its end made first, when and in
-- which run it began.
--   $1 attempt, $2 schema, $3 station, $4 operator, $5 slot, $6 slot_short,
--   $7 device, $8 adapter_vid_pid, $9 adapter_serial, $10 adapter_description,
--   $11 image_source, $12 image_label, $13 image_crc32, $14 image_sha256,
--   $15 boot_block, $16 baud, $17 program_version, $18 started, $19 run,
--   $20 start_seq
INSERT INTO attempts (attempt, schema, station, operator, slot, slot_short, device,
                      adapter_vid_pid, adapter_serial, adapter_description, image_source,
                      image_label, image_crc32, image_sha256, boot_block, baud, program_version,
                      started, run, start_seq)
VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15, $16, $17,
        $18, $19, $20)
    ON CONFLICT (attempt) DO UPDATE
   SET started = EXCLUDED.started,
       run = EXCLUDED.run,
       start_seq = EXCLUDED.start_seq
 WHERE attempts.start_seq IS DISTINCT FROM EXCLUDED.start_seq
    OR attempts.started IS DISTINCT FROM EXCLUDED.started
