-- An attempt's end. It fills the row when it comes first; on a row that has an
-- end, only a real end replaces one a later run wrote as unfinished.
--   $1 attempt, $2 schema, $3 station, $4 operator, $5 slot, $6 slot_short,
--   $7 device, $8 adapter_vid_pid, $9 adapter_serial, $10 adapter_description,
--   $11 image_source, $12 image_label, $13 image_crc32, $14 image_sha256,
--   $15 boot_block, $16 baud, $17 program_version, $18 started, $19 ended,
--   $20 the run it began in, $21 the run it ended in, $22 end_seq,
--   $23 outcome, $24 outcome_code, $25 passed, $26 failed_step, $27 diagnosis,
--   $28 diagnosis_code, $29 seconds, $30 packets_sent, $31 packets_repeated
INSERT INTO attempts (attempt, schema, station, operator, slot, slot_short, device,
                      adapter_vid_pid, adapter_serial, adapter_description, image_source,
                      image_label, image_crc32, image_sha256, boot_block, baud, program_version,
                      started, ended, run, end_run, end_seq, outcome, outcome_code, passed,
                      failed_step, diagnosis, diagnosis_code, seconds, packets_sent,
                      packets_repeated)
VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15, $16, $17,
        coalesce($18::timestamptz, $19::timestamptz), $19, coalesce($20::uuid, $21::uuid), $21,
        $22, $23, $24, $25, $26, $27, $28, $29, $30, $31)
    ON CONFLICT (attempt) DO UPDATE
   SET ended = EXCLUDED.ended,
       end_run = EXCLUDED.end_run,
       end_seq = EXCLUDED.end_seq,
       outcome = EXCLUDED.outcome,
       outcome_code = EXCLUDED.outcome_code,
       passed = EXCLUDED.passed,
       failed_step = EXCLUDED.failed_step,
       diagnosis = EXCLUDED.diagnosis,
       diagnosis_code = EXCLUDED.diagnosis_code,
       seconds = EXCLUDED.seconds,
       packets_sent = EXCLUDED.packets_sent,
       packets_repeated = EXCLUDED.packets_repeated
 WHERE attempts.ended IS NULL
    OR (attempts.outcome_code = 'unfinished'
        AND EXCLUDED.outcome_code IS DISTINCT FROM 'unfinished')
